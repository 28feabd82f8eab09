// Runs the real quarrypop program headless and reads back its trace: the fixture of every
// scenario test. Each run gets a fresh data folder unless one is given.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qptest {

struct RunResult {
  int exitCode = -1;
  std::string stdoutText;
  std::string stderrText;
  std::vector<nlohmann::ordered_json> trace;  // parsed trace lines

  // Trace events of one kind, optionally with a field equal to a value.
  std::vector<nlohmann::ordered_json> Events(const std::string& ev) const;
  std::vector<nlohmann::ordered_json> Events(const std::string& ev, const std::string& field, const nlohmann::json& value) const;
};

class HarnessRun {
 public:
  HarnessRun();   // makes a fresh data folder
  ~HarnessRun();  // removes it
  const std::string& DataDir() const { return m_dataDir; }
  // Writes a file into the run's folder and returns its path.
  std::string WriteFile(const std::string& name, const std::string& text) const;
  // Runs quarrypop --headless --data-dir <folder> --trace <file> <args...>.
  RunResult Run(const std::vector<std::string>& args) const;

 private:
  std::string m_dataDir;
};

}  // namespace qptest
