// Two paths over warps, each followed in its own direction, from one sector
// to another that share no sector but their ends, read off walks through a
// few fixed sectors, the landmarks.
//
// Where the growth rule draws in every sector that warps into a member
// (GrowthRule::reachersDrawnIn), a growth holding t holds every sector
// that reaches t without passing the entrance or the one sector still to
// process. With two such paths from an outside neighbour j of the entrance
// to the growth's first member t, no one sector cuts both: the growth
// reaches j before it can record anything, and fails. That is what decides
// two-entrance attempts on maps whose warps are mostly one-way, where
// PairCuts, which joins sectors by two-way warps, has nothing to say.
//
// Each landmark has two breadth-first trees over the whole map: one of the
// ways into it and one of the ways out of it. A walk from one sector to
// another through a landmark follows the first tree to the landmark and the
// second on to the other sector; reading it costs a few steps, however
// large the map. Two such walks whose sectors, but their ends, are all
// different hold two paths with no inner sector in common. On a map where
// any sector reaches any other in a few steps, two of a handful of
// landmarks usually give such walks; where they do not, nothing is proved
// and the attempt is grown.
//
// Most questions are settled without a walk, by a core of sectors that no
// two other sectors cut apart: of two sectors of the core, each reaches the
// other however two more are removed. The core starts as three sectors
// joined each way by three paths apart, the first three landmarks, and
// takes in a sector that leaves by three paths apart to three different
// sectors of the core and is entered by three such paths from it: two
// sectors removed cut at most two of each three, and the core joins the
// ends of the paths left. Each path follows a landmark's tree to the first
// sector of the core it meets; as the core grows, the paths shorten to a
// step or two.
#ifndef ZARNOOK_SEARCH_LANDMARKS_H
#define ZARNOOK_SEARCH_LANDMARKS_H

#include <cstdint>
#include <vector>

#include "base/Table.h"

class SearchMap;

class Landmarks {
 public:
  // Finds the core's first sectors, builds both trees of every landmark
  // (twelve passes over the map), and grows the core.
  explicit Landmarks(const SearchMap& map);

  // Whether the sector lies in the core: it reaches every other sector of
  // the core, and is reached from it, however two more are removed.
  bool inCore(uint16_t s) const { return core_[s] != 0; }
  // True when `from` reaches the core without passing `removed` however
  // one more sector is removed: it lies in the core, or leaves by two paths
  // apart to two sectors of it.
  bool reachesCoreTwice(uint16_t from, uint16_t removed);

  // True when `from` reaches `to` over warps without passing `removed`
  // however one more sector (not `from` or `to`) is removed too: by a warp
  // straight to it, by two paths apart to the core and two from it, or by
  // two walks through landmarks that share no sector but their ends. The
  // three are distinct. False when none of these was found.
  bool reachesTwice(uint16_t from, uint16_t to, uint16_t removed);
  // True when `from` reaches `to` over warps without passing `removed` or
  // `other` (the four distinct): straight, through the core, or by a walk
  // through a landmark; false when none was found.
  bool reachesAround(uint16_t from, uint16_t to, uint16_t removed,
                     uint16_t other);
  // True when `from` reaches two different sectors of a set (those whose
  // stamp in `stamps` is `mark`), or `to`, one of them, by walks through
  // landmarks that share no sector but `from` and `to`, neither passing
  // `removed`: each walk ends at the first sector of the set it meets; or
  // when both lie in the core. `from` and `removed` are outside the set.
  bool reachesSetTwice(uint16_t from, uint16_t to, uint16_t removed,
                       const uint32_t* stamps, uint32_t mark);

 private:
  static constexpr int kCount = 6;
  // Questions numbered before the marks must be cleared.
  static constexpr uint32_t kQuestions = uint32_t(1) << (32 - kCount);

  // Per landmark and sector: the next sector on the tree's way to the
  // landmark, and the one before it on the way from it (0 where the tree
  // does not reach; the landmark itself names itself). Each tree's links
  // lie together, so that building or following one tree reads a table of
  // two bytes a sector.
  uint16_t& toward(int i, uint16_t s) {
    return links_[size_t(i) * stride_ + s];
  }
  uint16_t toward(int i, uint16_t s) const {
    return links_[size_t(i) * stride_ + s];
  }
  uint16_t& awayFrom(int i, uint16_t s) {
    return links_[size_t(kCount + i) * stride_ + s];
  }
  uint16_t awayFrom(int i, uint16_t s) const {
    return links_[size_t(kCount + i) * stride_ + s];
  }

  void buildTrees();
  int seedCore();
  void growCore();
  bool takeIntoCore(uint16_t s);
  bool fansToCore(uint16_t s, uint16_t removed, int count, bool forward);
  bool pathToCore(uint16_t s, int i, bool forward);
  bool warpsStraight(uint16_t from, uint16_t to) const;
  // What a walk is for: its ends, the sectors it may not pass (0 for
  // none), and the set it ends at (none when stamps is null).
  struct Question {
    uint16_t from;
    uint16_t to;
    uint16_t removed;
    uint16_t other;
    const uint32_t* stamps;
    uint32_t mark;
  };

  // Lists the sectors of the walk through landmark i that the question
  // asks for, but `from` and `to`, in `walk`; false when the trees do not
  // join its ends or it passes a sector it may not.
  bool listWalk(int i, const Question& q, std::vector<uint16_t>& walk);
  bool reachesApart(const Question& q);
  bool walksPay() const;
  // The sector after `from` and the one before `to` on walk i: 0 where
  // there is none the walk may pass.
  uint16_t firstStep(int i, uint16_t from, uint16_t removed,
                     uint16_t other) const;
  uint16_t lastStep(int i, uint16_t to, uint16_t removed, uint16_t other) const;

  const SearchMap& map_;
  uint16_t landmark_[kCount];
  size_t stride_;  // sectors in a tree's links
  Table<uint16_t> links_;
  // Per sector, the last question whose walks passed it (above the low
  // kCount bits) and which of them did (those bits).
  Table<uint32_t> walkBits_;
  uint32_t question_ = 0;
  // The questions left to the walks by reachesTwice, and those they
  // settled.
  uint64_t walkQuestions_ = 0;
  uint64_t walkAnswers_ = 0;
  Table<uint8_t> core_;  // by sector: 1 in the core
  // Per sector: the last fan whose paths hold it or keep off it.
  Table<uint32_t> fanMarks_;
  uint32_t fan_ = 0;
  std::vector<uint16_t> walks_[kCount];
  std::vector<uint16_t> back_;  // the part of a walk read backwards
};

#endif
