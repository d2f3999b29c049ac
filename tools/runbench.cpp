// runbench: times whole runs of zarnook on generated universes.
//
// Usage: runbench BUILD_DIR [RUNS] [--heavy] [--w7=DATABASE]
//                 [--timeout=SECONDS] [--only=TEXT] [--against=BUILD_DIR]
//
// BUILD_DIR holds zarnook and tools/genuniverse; the universes are written
// once into BUILD_DIR/universes and reused, the reports into a scratch
// directory that is removed at the end. Standard input is /dev/null and
// standard output is thrown away.
//
// Workloads 1 to 5 are ordinary searches: each search run and its floor,
// the load-only run of the same input, are run alternately RUNS times each
// (default 5), and the same workload RUNS times on a 16384-sector universe
// of the same kind. Printed per workload: median wall and CPU times, the
// ratios of run to floor, the peak resident memory of the run and the floor
// (the largest of the runs), and the ratios of the 65535-sector run to the
// 16384-sector run. On a busy machine the CPU times are the steadier
// figures.
//
// Workloads 6 to 10 are the largest searches, run once each with their
// floor: CPU (user + system) and wall time, peak memory, and the ratio of
// CPU time to the floor's; a run still going after the time limit (default
// 600 s) is stopped and shown as such. A run that takes less than a second
// of CPU is so short that one run says little on a busy machine: it and its
// floor run alternately RUNS times, and the medians are shown. The map
// shapes of workload 8 also run at 16384 sectors, to show how the time
// grows with the map. With --heavy, workload 7 (a sparse universe whose
// unexplored sectors are charted by course plots: pockets inside pockets;
// its report is several GB) and the second part of workload 10 run too;
// --w7=DATABASE runs workload 7 on that database instead of the generated
// one. Workload 11 looks for fake bubbles only (/f) of any size on maps
// without one-way warps, and workload 12 for bubbles of any size with up to
// two entrances on maps without cut sectors (with /t too), at 16384 and
// 65535 sectors, and with at most 100 sectors on the all-one-way map. With
// --only=TEXT, only the workloads whose title holds TEXT run.
//
// Last, the default search (default settings, /r100000000) runs on every
// 65535-sector universe above: the median CPU time of RUNS runs and, when
// valgrind is installed, the instructions it executes (callgrind's count,
// the same on every run, so that two versions can be compared on a busy
// machine). --against=OTHER_BUILD_DIR runs the zarnook of that build too
// and prints its figures and the ratios beside.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A universe written by genuniverse: its name and the arguments that make
// it, besides its size and its output; with a plot count, the database is
// zarnook's merge of the sector data file and a capture of that many
// course plots, which chart the warps of unexplored sectors too.
struct Kind {
  const char* name;
  const char* arguments;
  unsigned plotCount = 0;
};

// "standard": mean out-degree near 2.9 over the explored sectors; "sparse":
// near 2.0, with many tree-like pockets. Both about 90% explored, 5% of the
// core's random warps one-way. The rest are the plain shapes of workloads 6
// to 10.
const Kind kStandard{"standard", "--seed=1 --degree=3.1 --explored=0.88"};
const Kind kSparse{"sparse", "--seed=1 --degree=2.0 --explored=0.88"};
const Kind kSparseW6{"sparse-w6", "--seed=5 --degree=2.0 --explored=0.99"};
const Kind kSparseW7{"sparse-w7", "--seed=7 --degree=2.0 --explored=0.88",
                     2000};
const Kind kLattice{"lattice", "--seed=1 --shape=lattice"};
const Kind kExpander{"expander", "--seed=1 --shape=expander"};
const Kind kFunnel{"funnel", "--seed=1 --shape=funnel"};
const Kind kOneWay{"one-way", "--seed=1 --shape=one-way"};
const Kind kTree{"tree", "--seed=1 --shape=tree"};
const Kind kChain{"chain", "--seed=1 --shape=chain"};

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

// One of the largest searches, on a database: a generated universe of
// `size` sectors, or, for workload 7, the database given by --w7.
struct Large {
  const char* title;
  const Kind* kind;
  unsigned size;
  std::vector<std::string> settings;  // "/x*": as large as the universe
  bool heavy;                         // run only with --heavy
  bool givenByW7 = false;             // --w7 names a database for it
};

const std::vector<std::string> kW8{"/x*", "/m2", "/e1", "/r4000000000"};
const std::vector<std::string> kW9{"/x*", "/m2", "/e2", "/r4000000000"};
const std::vector<std::string> kW12t{"/x*", "/m2", "/e2", "/t",
                                     "/r4000000000"};
const std::vector<std::string> kW11{"/x*", "/m2", "/f", "/r4000000000"};

const std::vector<Large> kLarge = {
    {"6 sparse .99 /e5 /x200", &kSparseW6, 65535,
     {"/e5", "/x200", "/r4000000000"}, false},
    {"7 sparse-w7 /m2 /e50 /x2000", &kSparseW7, 65535,
     {"/m2", "/e50", "/x2000", "/r4000000000"}, true, true},
    {"8 lattice 16384", &kLattice, 16384, kW8, false},
    {"8 lattice 65535", &kLattice, 65535, kW8, false},
    {"8 expander 16384", &kExpander, 16384, kW8, false},
    {"8 expander 65535", &kExpander, 65535, kW8, false},
    {"8 funnel 16384", &kFunnel, 16384, kW8, false},
    {"8 funnel 65535", &kFunnel, 65535, kW8, false},
    {"8 one-way 16384", &kOneWay, 16384, kW8, false},
    {"8 one-way 65535", &kOneWay, 65535, kW8, false},
    {"9 tree 2048", &kTree, 2048, kW9, false},
    {"9 tree 4096", &kTree, 4096, kW9, false},
    {"9 tree 8192", &kTree, 8192, kW9, false},
    {"10 chain /m2 /x200 /e5",
     &kChain,
     65535,
     {"/m2", "/x200", "/e5", "/r4000000000"},
     false},
    {"10 chain /m2 /x2000 /e50",
     &kChain,
     65535,
     {"/m2", "/x2000", "/e50", "/r100000000"},
     true},
    {"11 tree /f 16384", &kTree, 16384, kW11, false},
    {"11 tree /f 65535", &kTree, 65535, kW11, false},
    {"11 chain /f 16384", &kChain, 16384, kW11, false},
    {"11 chain /f 65535", &kChain, 65535, kW11, false},
    {"11 lattice /f 16384", &kLattice, 16384, kW11, false},
    {"11 lattice /f 65535", &kLattice, 65535, kW11, false},
    {"12 expander /e2 16384", &kExpander, 16384, kW9, false},
    {"12 expander /e2 65535", &kExpander, 65535, kW9, false},
    {"12 expander /e2 /t 65535", &kExpander, 65535, kW12t, false},
    {"12 funnel /e2 16384", &kFunnel, 16384, kW9, false},
    {"12 funnel /e2 65535", &kFunnel, 65535, kW9, false},
    {"12 funnel /e2 /t 65535", &kFunnel, 65535, kW12t, false},
    {"12 one-way /e2 16384", &kOneWay, 16384, kW9, false},
    {"12 one-way /e2 65535", &kOneWay, 65535, kW9, false},
    {"12 one-way /e2 /x100 65535",
     &kOneWay,
     65535,
     {"/m2", "/e2", "/x100", "/r4000000000"},
     false},
};

struct Measure {
  double seconds;     // wall clock
  double cpuSeconds;  // user and system
  long peakKb;
  bool stopped;  // still running at the time limit
};

std::string gBuild;
std::string gScratch;
double gTimeLimit = 600;

std::string universePath(const Kind& kind, unsigned size, bool database) {
  return gBuild + "/universes/" + kind.name + "-" + std::to_string(size) +
         (database ? ".db" : ".txt");
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "runbench: cannot run %s\n", command.c_str());
    std::exit(1);
  }
}

void generate(const Kind& kind, unsigned size, bool withText) {
  const std::string db = universePath(kind, size, true);
  const std::string txt = universePath(kind, size, false);
  if (exists(db) && (!withText || exists(txt))) return;
  std::string command = gBuild + "/tools/genuniverse --size=" +
                        std::to_string(size) + " " + kind.arguments;
  if (kind.plotCount == 0) {
    command += " --database=" + db;
    if (withText) command += " --sectors=" + txt;
    run(command);
    return;
  }
  const std::string plots = gScratch + "/plots.txt";
  run(command + " --sectors=" + txt + " --plots=" + plots +
      " --plot-count=" + std::to_string(kind.plotCount));
  run(gBuild + "/zarnook /n" + std::to_string(size) + " /s" + txt + " /w" +
      plots + " /b" + db + " /u >/dev/null 2>&1");
  std::remove(plots.c_str());
  if (!withText) std::remove(txt.c_str());
}

// Runs zarnook once with the given arguments and measures it; a run still
// going after the time limit is killed.
Measure runOnce(const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) std::exit(1);
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    // A floor's /u says on standard error that nothing was saved.
    if (std::find(args.begin(), args.end(), "/u") != args.end())
      dup2(out, STDERR_FILENO);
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
  bool stopped = false;
  for (;;) {
    const pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done == child) break;
    if (done < 0) std::exit(1);
    const std::chrono::duration<double> elapsed =
        std::chrono::steady_clock::now() - start;
    if (!stopped && elapsed.count() > gTimeLimit) {
      kill(child, SIGKILL);
      stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!stopped && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
    std::fprintf(stderr, "runbench: a zarnook run failed\n");
    std::exit(1);
  }
  unlink((gScratch + "/report.lst").c_str());
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  const double cpu =
      double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return {elapsed.count(), cpu, usage.ru_maxrss, stopped};
}

std::vector<std::string> arguments(const std::string& input, bool database,
                                   unsigned size, bool floor,
                                   const std::vector<std::string>& settings) {
  std::vector<std::string> args{"/n" + std::to_string(size),
                                (database ? "/c" : "/s") + input,
                                "/o" + gScratch + "/report.lst"};
  if (floor) {
    args.push_back("/u");
  } else {
    for (const std::string& setting : settings)
      args.push_back(setting == "/x*" ? "/x" + std::to_string(size) : setting);
  }
  return args;
}

std::vector<std::string> arguments(const Workload& w, unsigned size,
                                   bool floor) {
  return arguments(universePath(*w.kind, size, w.database), w.database, size,
                   floor, w.settings);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
  std::vector<double> seconds;
  std::vector<double> cpuSeconds;
  long peakKb = 0;

  void add(const Measure& m) {
    seconds.push_back(m.seconds);
    cpuSeconds.push_back(m.cpuSeconds);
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
  const double rc = median(run.cpuSeconds);
  const double fc = median(floor.cpuSeconds);
  const double sc = median(small.cpuSeconds);
  std::printf(
      "%-27s %6.3f %6.3f %5.1f  %6.3f %6.3f %5.1f  %6.1f %6.1f  %5.2f %5.2f\n",
      w.title, r, f, r / f, rc, fc, rc / fc, run.peakKb / 1024.0,
      floor.peakKb / 1024.0, r / s, rc / sc);
  std::fflush(stdout);
}

// The size of the universe in the database at `path`, from its header.
unsigned sizeOf(const std::string& path) {
  unsigned char header[16] = {};
  std::FILE* in = std::fopen(path.c_str(), "rb");
  const bool read = in != nullptr && std::fread(header, 1, 16, in) == 16;
  if (in != nullptr) std::fclose(in);
  return read ? unsigned(header[14] | header[15] << 8) : 0;
}

// A large run shorter than this, in CPU seconds, is measured several times.
constexpr double kShortRun = 1.0;

void benchmark(const Large& w, const std::string& w7, int runs) {
  const bool given = w.givenByW7 && !w7.empty();
  const std::string input = given ? w7 : universePath(*w.kind, w.size, true);
  const unsigned size = given ? sizeOf(w7) : w.size;
  if (!given) generate(*w.kind, w.size, false);
  if (size == 0) {
    std::printf("%-27s  (cannot read the database %s)\n", w.title, w7.c_str());
    return;
  }
  Series floor, run;
  floor.add(runOnce(arguments(input, true, size, true, {})));
  const Measure first =
      runOnce(arguments(input, true, size, false, w.settings));
  if (first.stopped) {
    std::printf("%-27s  stopped after %.0f s of wall time, %.1f s of CPU\n",
                w.title, first.seconds, first.cpuSeconds);
    std::fflush(stdout);
    return;
  }
  run.add(first);
  for (int i = 1; i < runs && first.cpuSeconds < kShortRun; ++i) {
    floor.add(runOnce(arguments(input, true, size, true, {})));
    run.add(runOnce(arguments(input, true, size, false, w.settings)));
  }
  const double cpu = median(run.cpuSeconds);
  const double floorCpu = median(floor.cpuSeconds);
  std::printf("%-27s %8.3f %8.3f %8.1f  %6.3f %7.1f %5zu\n", w.title, cpu,
              median(run.seconds), run.peakKb / 1024.0, floorCpu,
              cpu / floorCpu, run.seconds.size());
  std::fflush(stdout);
}

// The universes of the default search's table.
const std::vector<Kind> kDefaultKinds = {kStandard, kSparse,   kSparseW6,
                                         kLattice,  kExpander, kFunnel,
                                         kOneWay,   kTree,     kChain};

std::vector<std::string> defaultArguments(const std::string& input) {
  return {"/n" + std::to_string(sizeOf(input)), "/c" + input,
          "/o" + gScratch + "/report.lst", "/r100000000"};
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The instructions that zarnook of `build` executes with `args`, counted
// by callgrind; 0 when valgrind cannot be run.
double instructions(const std::string& build,
                    const std::vector<std::string>& args) {
  std::string command =
      "valgrind --tool=callgrind --callgrind-out-file=/dev/null " +
      quoted(build + "/zarnook");
  for (const std::string& a : args) command += " " + quoted(a);
  command += " </dev/null 2>&1 >/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  char line[512];
  double count = 0;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    const char* found = std::strstr(line, "Collected : ");
    if (found != nullptr) count = std::atof(found + 12);
  }
  pclose(pipe);
  unlink((gScratch + "/report.lst").c_str());
  return count;
}

double medianCpu(const std::string& build, const std::vector<std::string>& args,
                 int runs) {
  const std::string saved = gBuild;
  gBuild = build;
  std::vector<double> cpu;
  for (int i = 0; i < runs; ++i) cpu.push_back(runOnce(args).cpuSeconds);
  gBuild = saved;
  return median(cpu);
}

void benchmarkDefault(const std::string& title, const std::string& input,
                      const std::string& against, int runs) {
  const std::vector<std::string> args = defaultArguments(input);
  const double count = instructions(gBuild, args);
  const double cpu = medianCpu(gBuild, args, runs);
  std::printf("%-27s %9.1f %7.3f", title.c_str(), count / 1e6, cpu);
  if (!against.empty()) {
    const double otherCount = instructions(against, args);
    const double otherCpu = medianCpu(against, args, runs);
    std::printf("  %9.1f %7.3f  %5.3f %5.2f", otherCount / 1e6, otherCpu,
                otherCount > 0 ? count / otherCount : 0.0, cpu / otherCpu);
  }
  std::printf("\n");
  std::fflush(stdout);
}

bool selected(const char* title, const std::string& only) {
  return std::string(title).find(only) != std::string::npos;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "Usage: runbench BUILD_DIR [RUNS] [--heavy] [--w7=DATABASE] "
               "[--timeout=SECONDS] [--only=TEXT] [--against=BUILD_DIR]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage();
  gBuild = argv[1];
  int runs = 5;
  bool heavy = false;
  std::string w7;
  std::string only;
  std::string against;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.compare(0, 10, "--against=") == 0)
      against = arg.substr(10);
    else if (arg == "--heavy")
      heavy = true;
    else if (arg.compare(0, 5, "--w7=") == 0)
      w7 = arg.substr(5);
    else if (arg.compare(0, 7, "--only=") == 0)
      only = arg.substr(7);
    else if (arg.compare(0, 10, "--timeout=") == 0)
      gTimeLimit = std::max(1.0, std::atof(arg.c_str() + 10));
    else if (!arg.empty() && arg[0] != '-')
      runs = std::max(1, std::atoi(arg.c_str()));
    else
      usage();
  }
  mkdir((gBuild + "/universes").c_str(), 0777);
  std::string scratch = gBuild + "/scratch-XXXXXX";
  if (mkdtemp(&scratch[0]) == nullptr) {
    std::fprintf(stderr, "runbench: cannot make %s\n", scratch.c_str());
    return 1;
  }
  gScratch = scratch;
  for (const Kind* kind : {&kStandard, &kSparse})
    for (unsigned size : {16384u, 65535u}) generate(*kind, size, true);
  std::printf(
      "Medians of %d alternating runs: wall and CPU (user + system) seconds\n"
      "of the run and its floor and their ratio, the peak resident memory of\n"
      "the run and the floor in MB, and the ratios (wall, CPU) of the\n"
      "65535-sector run to the 16384-sector run.\n",
      runs);
  std::printf("%-27s %6s %6s %5s  %6s %6s %5s  %6s %6s  %5s %5s\n", "workload",
              "wall", "floor", "ratio", "cpu", "floor", "ratio", "MB", "floor",
              "scale", "cpu");
  for (const Workload& w : kWorkloads)
    if (selected(w.title, only)) benchmark(w, runs);
  std::printf(
      "\nThe largest searches on a database: CPU (user + system) and wall\n"
      "seconds, peak resident memory in MB, the CPU seconds of the floor,\n"
      "the ratio of run to floor (CPU), and the number of runs: medians of\n"
      "%d alternating runs of a search and its floor where the search takes\n"
      "under a second of CPU, else one of each.%s\n",
      runs,
      heavy ? ""
            : " Workload 7 and the second part of 10 run with\n--heavy.");
  std::printf("%-27s %8s %8s %8s  %6s %7s %5s\n", "workload", "cpu", "wall",
              "MB", "floor", "ratio", "runs");
  for (const Large& w : kLarge)
    if ((heavy || !w.heavy) && selected(w.title, only)) benchmark(w, w7, runs);
  std::printf(
      "\nThe default search (/r100000000) on every 65535-sector universe:\n"
      "millions of instructions (callgrind; 0 without valgrind) and the\n"
      "median CPU seconds of %d runs%s.\n",
      runs,
      against.empty() ? ""
                      : ", then the same for the zarnook of --against and\n"
                        "the ratios (instructions, CPU) of this one to it");
  std::printf("%-27s %9s %7s", "universe", "Minstr", "cpu");
  if (!against.empty())
    std::printf("  %9s %7s  %5s %5s", "against", "cpu", "instr", "cpu");
  std::printf("\n");
  for (const Kind& kind : kDefaultKinds) {
    const std::string title = std::string("default ") + kind.name;
    if (!selected(title.c_str(), only)) continue;
    generate(kind, 65535, false);
    benchmarkDefault(title, universePath(kind, 65535, true), against, runs);
  }
  if (heavy && selected("default sparse-w7", only)) {
    if (w7.empty()) generate(kSparseW7, 65535, false);
    benchmarkDefault("default sparse-w7",
                     w7.empty() ? universePath(kSparseW7, 65535, true) : w7,
                     against, runs);
  }
  rmdir(gScratch.c_str());
  return 0;
}
