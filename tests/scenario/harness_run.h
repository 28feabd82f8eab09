// Runs the real quarrypop program headless (or in a window, under a wrapper, in a changed
// environment) and reads back its trace: the fixture of every scenario test. Each run gets a
// fresh data folder unless one is given.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qptest {

struct RunResult {
  int exitCode = -1;
  std::string stdoutText;
  std::string stderrText;
  std::vector<nlohmann::ordered_json> trace;  // parsed trace lines

  // Trace events of one kind, optionally with a field equal to a value.
  std::vector<nlohmann::ordered_json> Events(const std::string& ev) const;
  std::vector<nlohmann::ordered_json> Events(const std::string& ev, const std::string& field,
                                             const nlohmann::json& value) const;
};

class HarnessRun {
 public:
  HarnessRun();   // makes a fresh data folder
  ~HarnessRun();  // removes it
  const std::string& DataDir() const { return m_dataDir; }
  // Writes a file into the run's folder and returns its path.
  std::string WriteFile(const std::string& name, const std::string& text) const;
  // Writes a preset whose player has answered the terms popup (a later launch), with the keys
  // of presetJson (a JSON object) besides, and returns its path: presses then reach the game.
  std::string TermsAnswered(const std::string& presetJson = "{}") const;
  // Runs quarrypop --headless --data-dir <folder> --trace <file> <args...>.
  RunResult Run(const std::vector<std::string>& args) const;

  // How else to start it: in a window, behind a wrapper command (xvfb-run and its options), in
  // this process's environment less some variables and with others added.
  struct Launch {
    bool headless = true;
    std::vector<std::string> wrapper;   // the first is a path
    std::vector<std::string> unsetEnv;  // names
    std::vector<std::string> setEnv;    // NAME=value
  };
  RunResult Run(const std::vector<std::string>& args, const Launch& launch) const;

 private:
  std::string m_dataDir;
};

}  // namespace qptest
