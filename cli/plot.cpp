#include "cli/plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "output/results.h"
#include "output/shortest.h"
#include "runtime/runerror.h"
#include "runtime/stream.h"
#include "runtime/x87.h"

extern char** environ;

namespace {

std::string Shortest(Extended x) {
  char text[kShortestSize];
  return std::string(text, ShortestText(x, text));
}

// The first executable gnuplot on the PATH.
std::string FindGnuplot() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/gnuplot";
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

bool IsSvg(const std::string& name) {
  const char c = name[name.size() - 3];
  return c == 's' || c == 'S';
}

std::string Script(const Options& o, const CommandLineResults& r) {
  const std::string units = UnitName(o.units);
  std::string s;
  s += IsSvg(o.plot) ? "set terminal svg size 1200,560 dynamic enhanced font 'Sans,12'\n"
                     : "set terminal pngcairo size 1200,560 enhanced font 'Sans,10'\n";
  s += "set output\n";
  // The data: vf, then each column's estimate, Voigt and Reuss values.
  s += "$data << EOD\n";
  for (int i = 0; i < r.fractions.count; ++i) {
    s += Shortest(r.fractions.vf[i]);
    for (const ResultColumn& c : kResultColumns) {
      for (const PropertyTables* t : {&r.estimate, &r.voigt, &r.reuss}) {
        const Extended v = (t->*c.table)[i];
        s += " " + Shortest(c.modulus ? InUnits(v, o.units) : v);
      }
    }
    s += "\n";
  }
  s += "EOD\n";
  // Column of the estimate of result k (0 = Eax, ... 6 = Gat); +1 Voigt, +2 Reuss.
  auto column = [](int k, int which) { return std::to_string(2 + 3 * k + which); };
  s += "set multiplot layout 1,2 title \"Mori-Tanaka estimate: matrix E = " + Shortest(o.matrix.E) + " GPa, {/Symbol n} = " +
       Shortest(o.matrix.nu) + "; reinforcement E = " + Shortest(o.reinforcement.E) + " GPa, {/Symbol n} = " +
       Shortest(o.reinforcement.nu) + "; aspect ratio " + Shortest(o.aspect) + "\"\n";
  s += "set xlabel 'reinforcement volume fraction'\nset grid\nset key top left\nset style data linespoints\n";
  s += "set ylabel 'modulus (" + units + ")'\n";
  s += "plot $data using 1:" + column(0, 0) + " title 'E_{ax}' lw 2 pt 7 lc rgb '#1f77b4', \\\n";
  s += "     $data using 1:" + column(0, 1) + " title 'E_{ax}, E_{tr} Voigt' with lines dt 2 lc rgb '#555555', \\\n";
  s += "     $data using 1:" + column(0, 2) + " title 'E_{ax}, E_{tr} Reuss' with lines dt 3 lc rgb '#555555', \\\n";
  s += "     $data using 1:" + column(1, 0) + " title 'E_{tr}' lw 2 pt 5 lc rgb '#ff7f0e', \\\n";
  s += "     $data using 1:" + column(6, 0) + " title 'G_{ax-tr}' lw 2 pt 9 lc rgb '#2ca02c', \\\n";
  s += "     $data using 1:" + column(5, 0) + " title 'G_{tr-tr}' lw 2 pt 11 lc rgb '#d62728'\n";
  s += "set ylabel 'Poisson ratio'\nset key bottom left\n";
  s += "plot $data using 1:" + column(2, 0) + " title '{/Symbol n}_{tr-ax}' lw 2 pt 7, \\\n";
  s += "     $data using 1:" + column(3, 0) + " title '{/Symbol n}_{ax-tr}' lw 2 pt 5, \\\n";
  s += "     $data using 1:" + column(4, 0) + " title '{/Symbol n}_{tr-tr}' lw 2 pt 9\n";
  s += "unset multiplot\n";
  return s;
}

}  // namespace

PlotOutcome DrawPlot(const Options& options, const CommandLineResults& results, int& gnuplot_status) {
  const std::string gnuplot = FindGnuplot();
  if (gnuplot.empty()) return PlotOutcome::kNoGnuplot;

  const int fd = CreateOutputFile(options.plot.c_str());

  int script[2];
  if (pipe(script) != 0) rt::RunError(rt::kWriteFault, errno, "the pipe to gnuplot");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, script[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, script[1]);
  char* argv[] = {const_cast<char*>("gnuplot"), nullptr};
  pid_t pid;
  const int spawned = posix_spawn(&pid, gnuplot.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(script[0]);
  close(fd);
  if (spawned != 0) {
    close(script[1]);
    return PlotOutcome::kNoGnuplot;
  }
  const std::string text = Script(options, results);
  const bool sent = rt::WriteAll(script[1], text.data(), text.size());
  close(script[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  gnuplot_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return sent && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? PlotOutcome::kDrawn : PlotOutcome::kGnuplotFailed;
}
