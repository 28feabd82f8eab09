// The process's local time zone for one test, given as a POSIX TZ text ("UTC0", "QPT-2" for two
// hours east of UTC), and put back when the guard ends.
#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace qptest {

class LocalZone {
 public:
  explicit LocalZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~LocalZone() {
    if (m_old)
      setenv("TZ", m_old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  std::optional<std::string> m_old;
};

}  // namespace qptest
