// Trimming a set of bubbles: of every bubble that another one makes
// redundant, only the other is kept. Bubble A is redundant when another
// bubble B equals or contains it and either B comes later or A does not
// contain B in turn; so of equal or mutually containing bubbles only the
// last survives. Also defines the bubble set's entry point trimBubblesTo.
#ifndef ZARNOOK_SEARCH_TRIMMING_H
#define ZARNOOK_SEARCH_TRIMMING_H

#include <vector>

class PhaseProgress;
class QVBubbleSet;

// For each bubble held by `set`, in order, whether no other bubble it holds
// makes it redundant. Shows on `progress` (when given) how many of the held
// bubbles have been judged.
std::vector<bool> survivingBubbles(const QVBubbleSet& set,
                                   PhaseProgress* progress);

#endif
