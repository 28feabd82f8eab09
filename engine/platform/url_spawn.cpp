// Desktops hand an accepted address to the system's opener program (xdg-open) as its only
// argument, through posix_spawnp and never a shell; finished openers are reaped as we go.
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/url_opener.h"

extern char** environ;

namespace eng {

UrlOpener::~UrlOpener() { ReapFinished(); }

bool UrlOpener::Spawn(const std::string& address) {
  ReapFinished();
  std::string program = m_program;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    LogWarning("url", "could not start " + program + ": " + std::strerror(rc));
    return false;
  }
  m_children.push_back(pid);
  return true;
}

void UrlOpener::ReapFinished() {
  std::erase_if(m_children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

void UrlOpener::WaitForChildren() {
  for (pid_t pid : m_children) waitpid(pid, nullptr, 0);
  m_children.clear();
}

}  // namespace eng
