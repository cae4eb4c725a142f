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

// A line of the figure: a column, its title and how it is drawn.
struct Line {
  const char* column;
  const char* title;
  const char* style;
};

constexpr Line kAlignedModuli[] = {
    {"Eax", "E_{ax}", "lw 2 pt 7 lc rgb '#1f77b4'"},
    {"Eax_voigt", "E_{ax}, E_{tr} Voigt", "with lines dt 2 lc rgb '#555555'"},
    {"Eax_reuss", "E_{ax}, E_{tr} Reuss", "with lines dt 3 lc rgb '#555555'"},
    {"Etr", "E_{tr}", "lw 2 pt 5 lc rgb '#ff7f0e'"},
    {"Gat", "G_{ax-tr}", "lw 2 pt 9 lc rgb '#2ca02c'"},
    {"Gtt", "G_{tr-tr}", "lw 2 pt 11 lc rgb '#d62728'"},
};
constexpr Line kAlignedRatios[] = {
    {"nta", "{/Symbol n}_{tr-ax}", "lw 2 pt 7"},
    {"nat", "{/Symbol n}_{ax-tr}", "lw 2 pt 5"},
    {"ntt", "{/Symbol n}_{tr-tr}", "lw 2 pt 9"},
};
constexpr Line kOrientedModuli[] = {
    {"E1", "E_1", "lw 2 pt 7"},   {"E2", "E_2", "lw 2 pt 5"},   {"E3", "E_3", "lw 2 pt 9"},
    {"G12", "G_{12}", "lw 2 pt 4"}, {"G13", "G_{13}", "lw 2 pt 6"}, {"G23", "G_{23}", "lw 2 pt 8"},
};
constexpr Line kOrientedRatios[] = {
    {"nu12", "{/Symbol n}_{12}", "lw 2 pt 7"}, {"nu13", "{/Symbol n}_{13}", "lw 2 pt 5"},
    {"nu21", "{/Symbol n}_{21}", "lw 2 pt 9"}, {"nu23", "{/Symbol n}_{23}", "lw 2 pt 4"},
    {"nu31", "{/Symbol n}_{31}", "lw 2 pt 6"}, {"nu32", "{/Symbol n}_{32}", "lw 2 pt 8"},
};

template <std::size_t n>
std::string PlotCommand(const Line (&lines)[n], const std::vector<Column>& columns) {
  std::string command = "plot ";
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t index = 0;
    while (columns[index].name != lines[k].column) ++index;
    command += std::string(k == 0 ? "" : ", \\\n     ") + "$data using 1:" + std::to_string(index + 2) + " title '" +
               lines[k].title + "' " + lines[k].style;
  }
  return command + "\n";
}

std::string Script(const Options& o, const CommandLineResults& r) {
  const std::vector<Column> columns = Columns(o, r);
  std::string s;
  s += IsSvg(o.plot) ? "set terminal svg size 1200,560 dynamic enhanced font 'Sans,12'\n"
                     : "set terminal pngcairo size 1200,560 enhanced font 'Sans,10'\n";
  s += "set output\n";
  // The data: the volume fraction, then every column.
  s += "$data << EOD\n";
  for (int i = 0; i < r.fractions.count; ++i) {
    s += Shortest(r.fractions.vf[i]);
    for (const Column& c : columns) s += " " + Shortest(Value(c, i, o.units));
    s += "\n";
  }
  s += "EOD\n";
  std::string title = "Mori-Tanaka estimate: matrix E = " + Shortest(o.matrix.E) + " GPa, {/Symbol n} = " +
                      Shortest(o.matrix.nu) + "; reinforcement E = " + Shortest(o.reinforcement.E) +
                      " GPa, {/Symbol n} = " + Shortest(o.reinforcement.nu) + "; aspect ratio " + Shortest(o.aspect);
  if (o.oriented) {
    std::string A;
    for (int k = 0; k < 6; ++k) A += (k == 0 ? "" : ", ") + Shortest(o.orientation[k]);
    title += "; A = (" + A + "), " + std::string(NameOfClosure(o.closure)) + " closure";
  }
  s += "set multiplot layout 1,2 title \"" + title + "\"\n";
  s += "set xlabel 'reinforcement volume fraction'\nset grid\nset key top left\nset style data linespoints\n";
  s += "set ylabel 'modulus (" + std::string(UnitName(o.units)) + ")'\n";
  s += o.oriented ? PlotCommand(kOrientedModuli, columns) : PlotCommand(kAlignedModuli, columns);
  s += "set ylabel 'Poisson ratio'\nset key bottom left\n";
  s += o.oriented ? PlotCommand(kOrientedRatios, columns) : PlotCommand(kAlignedRatios, columns);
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
