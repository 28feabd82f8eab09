/*
 * Launches the program as a child process, waits for it to end and turns the files it leaves into
 * a RunResult. Run builds the argument and environment arrays, sends stdout and stderr to files in
 * m_dataDir, then parses the trace there line by line for Events to filter. The constructor makes
 * that folder and the destructor removes it, so runs on one HarnessRun share it: output files are
 * replaced, while whatever else the program kept there meets the next run.
 */
#include "harness_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace qptest {
namespace {

// A file that can't be opened reads as an empty string, so a run that wrote no trace simply yields
// no events.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// This process's environment as the launch wants it.
std::vector<std::string> Environment(const HarnessRun::Launch& launch) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool keep = true;
    for (const std::string& n : launch.unsetEnv) keep = keep && n != name;
    // An inherited variable that setEnv also names is dropped here, so the child sees one entry
    // for it, the new one.
    for (const std::string& s : launch.setEnv) keep = keep && s.substr(0, s.find('=')) != name;
    if (keep) env.push_back(entry);
  }
  env.insert(env.end(), launch.setEnv.begin(), launch.setEnv.end());
  return env;
}

}  // namespace

std::vector<nlohmann::ordered_json> RunResult::Events(const std::string& ev) const {
  std::vector<nlohmann::ordered_json> out;
  // The default covers objects without an "ev" key. value() needs a JSON object, which holds
  // because Run stores nothing else in trace.
  for (const auto& e : trace)
    if (e.value("ev", "") == ev) out.push_back(e);
  return out;
}

std::vector<nlohmann::ordered_json> RunResult::Events(const std::string& ev, const std::string& field,
                                                      const nlohmann::json& value) const {
  std::vector<nlohmann::ordered_json> out;
  // contains() must come first: e is const, and operator[] on a const object may not be used with
  // a missing key.
  for (const auto& e : Events(ev))
    if (e.contains(field) && e[field] == value) out.push_back(e);
  return out;
}

HarnessRun::HarnessRun() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qp-scenario-XXXXXX").string();
  // mkdtemp writes the final name over the X's, hence the mutable buffer. On failure m_dataDir
  // stays empty and the destructor removes nothing.
  char* made = mkdtemp(tmpl.data());
  m_dataDir = made ? made : "";
}

HarnessRun::~HarnessRun() {
  std::error_code ec;
  if (!m_dataDir.empty()) std::filesystem::remove_all(m_dataDir, ec);
}

std::string HarnessRun::WriteFile(const std::string& name, const std::string& text) const {
  const std::string path = m_dataDir + "/" + name;
  // The temporary stream closes at the end of this statement, so the text is written out before a
  // child is given the path.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string HarnessRun::TermsAnswered(const std::string& presetJson) const {
  nlohmann::ordered_json preset = nlohmann::ordered_json::parse(presetJson);
  // Set after parsing, so it replaces any "cons" in presetJson.
  preset["cons"] = 1;
  return WriteFile("answered.json", preset.dump());
}

RunResult HarnessRun::Run(const std::vector<std::string>& args) const { return Run(args, Launch{}); }

RunResult HarnessRun::Run(const std::vector<std::string>& args, const Launch& launch) const {
  RunResult r;
  const std::string tracePath = m_dataDir + "/trace.jsonl";
  const std::string outPath = m_dataDir + "/stdout.txt";
  const std::string errPath = m_dataDir + "/stderr.txt";
  // Without this, a run that stops before opening its trace would be read with the previous run's
  // events.
  std::filesystem::remove(tracePath);
  std::vector<std::string> argv = launch.wrapper;
  argv.push_back(QP_BINARY);
  if (launch.headless) argv.push_back("--headless");
  argv.insert(argv.end(), {"--data-dir", m_dataDir, "--trace", tracePath});
  // The caller's arguments come last, so a test can repeat an option already given above, as the
  // empty --data-dir case does.
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers refer into argv's strings, so argv must not change until the spawn is done.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  std::vector<std::string> env = Environment(launch);
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn returns the error directly. On this path exitCode keeps its initial -1, so checks
  // for 0 still fail.
  if (posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, cargv.data(), cenv.data()) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    r.stderrText = "could not start " + argv[0];
    return r;
  }
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported the way shells do it: signal 9 gives 137.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.stdoutText = ReadAll(outPath);
  r.stderrText = ReadAll(errPath);
  const std::string text = ReadAll(tracePath);
  std::istringstream lines(text);
  std::string line;
  size_t end = 0;
  int number = 0, broken = 0;
  std::string firstBroken;
  while (std::getline(lines, line)) {
    // Counts one newline per line, so only a last line without one takes end past the text. With
    // "{}" and a newline, then three cut bytes, the text has 6 bytes and end goes 3, then 7.
    end += line.size() + 1;
    ++number;
    auto j = nlohmann::ordered_json::parse(line, nullptr, false);
    if (!j.is_discarded() && j.is_object()) {
      r.trace.push_back(std::move(j));
      continue;
    }
    // A killed run may leave its last line cut (no end of line); anything else is a broken
    // trace, which the test must hear of rather than lose the event.
    if (WIFSIGNALED(status) && end > text.size()) continue;
    if (broken++ == 0) firstBroken = "line " + std::to_string(number) + ": " + line;
  }
  // A non-fatal failure: the test is marked failed but still gets the events that did parse.
  if (broken > 0) ADD_FAILURE() << broken << " trace lines are not JSON objects, the first at " << firstBroken;
  return r;
}

}  // namespace qptest
