// runbench: times whole runs of zarnook on generated universes.
//
// Usage: runbench BUILD_DIR [RUNS]
//
// BUILD_DIR holds zarnook and tools/genuniverse; the universes are written
// once into BUILD_DIR/universes and reused. For each workload the search
// run and its floor, the load-only run of the same input, are run
// alternately RUNS times each (default 5), and the same workload is run
// RUNS times on a 16384-sector universe of the same kind. Standard input
// is /dev/null, standard output and the report are thrown away. Printed
// per workload: median wall times, the ratio of run to floor, the peak
// resident memory of the run and the floor (the largest of the runs), and
// the ratio of the 65535-sector run to the 16384-sector run.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Kind {
  const char* name;
  const char* degree;
};

// "standard": mean out-degree near 2.9 over the explored sectors; "sparse":
// near 2.0, with many tree-like pockets. Both about 90% explored, 5% of the
// core's random warps one-way.
const Kind kStandard{"standard", "3.1"};
const Kind kSparse{"sparse", "2.0"};

struct Workload {
  const char* title;
  const Kind* kind;
  bool database;  // the source is the database, else the sector data file
  std::vector<std::string> settings;  // "/x*": pockets of any size
};

const std::vector<Workload> kWorkloads = {
    {"1 standard db default", &kStandard, true, {"/r100000000"}},
    {"2 standard txt /e3", &kStandard, false, {"/e3", "/r100000000"}},
    {"3 standard txt /x200 /e5",
     &kStandard,
     false,
     {"/x200", "/e5", "/r100000000"}},
    {"4 sparse db /x200 /e5", &kSparse, true, {"/e5", "/x200", "/r100000000"}},
    {"5 standard db /x65535 /m2",
     &kStandard,
     true,
     {"/x*", "/m2", "/r100000000"}},
};

struct Measure {
  double seconds;
  long peakKb;
};

std::string gBuild;

std::string universePath(const Kind& kind, unsigned size, bool database) {
  return gBuild + "/universes/" + kind.name + "-" + std::to_string(size) +
         (database ? ".db" : ".txt");
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void generate(const Kind& kind, unsigned size) {
  const std::string db = universePath(kind, size, true);
  const std::string txt = universePath(kind, size, false);
  if (exists(db) && exists(txt)) return;
  const std::string command =
      gBuild + "/tools/genuniverse --size=" + std::to_string(size) +
      " --seed=1 --degree=" + kind.degree +
      " --explored=0.88 --database=" + db + " --sectors=" + txt;
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "runbench: cannot run %s\n", command.c_str());
    std::exit(1);
  }
}

// Runs zarnook once with the given arguments and measures it.
Measure runOnce(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) std::exit(1);
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    std::vector<char*> argv;
    const std::string program = gBuild + "/zarnook";
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "runbench: a zarnook run failed\n");
    std::exit(1);
  }
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  return {elapsed.count(), usage.ru_maxrss};
}

std::vector<std::string> arguments(const Workload& w, unsigned size,
                                   bool floor) {
  const std::string input = universePath(*w.kind, size, w.database);
  std::vector<std::string> args{"/n" + std::to_string(size),
                                (w.database ? "/c" : "/s") + input,
                                "/o" + gBuild + "/universes/report.lst"};
  if (floor) {
    args.push_back("/u");
  } else {
    for (const std::string& setting : w.settings)
      args.push_back(setting == "/x*" ? "/x" + std::to_string(size) : setting);
  }
  return args;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
  std::vector<double> seconds;
  long peakKb = 0;

  void add(const Measure& m) {
    seconds.push_back(m.seconds);
    peakKb = std::max(peakKb, m.peakKb);
  }
};

void benchmark(const Workload& w, int runs) {
  Series run, floor, small;
  for (int i = 0; i < runs; ++i) {
    floor.add(runOnce(arguments(w, 65535, true)));
    run.add(runOnce(arguments(w, 65535, false)));
    small.add(runOnce(arguments(w, 16384, false)));
  }
  const double r = median(run.seconds);
  const double f = median(floor.seconds);
  const double s = median(small.seconds);
  std::printf("%-28s %8.3f %8.3f %7.1f %8.1f %8.1f %8.3f %7.2f\n", w.title, r,
              f, r / f, run.peakKb / 1024.0, floor.peakKb / 1024.0, s, r / s);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: runbench BUILD_DIR [RUNS]\n");
    return 2;
  }
  gBuild = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  mkdir((gBuild + "/universes").c_str(), 0777);
  for (const Kind* kind : {&kStandard, &kSparse})
    for (unsigned size : {16384u, 65535u}) generate(*kind, size);
  std::printf("Medians of %d alternating runs; times in s, memory in MB.\n",
              runs);
  std::printf("%-28s %8s %8s %7s %8s %8s %8s %7s\n", "workload", "run", "floor",
              "ratio", "run MB", "floor MB", "16384", "scaling");
  for (const Workload& w : kWorkloads) benchmark(w, runs);
  return 0;
}
