// Opens web addresses in the user's browser: only well-formed http:// and https:// addresses
// (a host, no spaces, no control or non-ASCII characters); anything else is refused with one
// log line. On desktops it starts xdg-open with the address as its single argument, through
// posix_spawnp and never a shell (url_spawn.cpp); in the browser it opens a new tab
// (web_url_opener.cpp). Record mode (headless) opens nothing and keeps the list.
// One instance for the app; every request is reported to the observer (the harness's trace).
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class UrlOpener {
 public:
  enum class Mode { Open, Record };
  // opened: the address was accepted (started, or recorded in Record mode).
  using Observer = std::function<void(const std::string& address, bool opened)>;

  static UrlOpener& Instance();
  UrlOpener() = default;
  ~UrlOpener();
  UrlOpener(const UrlOpener&) = delete;
  UrlOpener& operator=(const UrlOpener&) = delete;

  static bool IsAllowed(std::string_view address);

  // True when the address was accepted and handed to the browser starter (or recorded).
  bool Open(std::string_view address);

  void SetMode(Mode mode) { m_mode = mode; }
  Mode GetMode() const { return m_mode; }
  void SetObserver(Observer observer) { m_observer = std::move(observer); }
  const std::vector<std::string>& Recorded() const { return m_recorded; }
  // The program that opens addresses, looked up on PATH ("xdg-open"); tests point it elsewhere.
  void SetProgram(std::string program) { m_program = std::move(program); }
  // Waits for every started opener to exit (tests; the app only reaps them as it goes).
  void WaitForChildren();

 private:
  bool Spawn(const std::string& address);
  void ReapFinished();

  Mode m_mode = Mode::Open;
  std::string m_program = "xdg-open";
  Observer m_observer;
  std::vector<std::string> m_recorded;
  std::vector<pid_t> m_children;
};

}  // namespace eng
