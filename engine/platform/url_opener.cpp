/*
 * Decides whether an address may be opened, then records it or hands it to the platform's Spawn.
 * The check runs from cheap to detailed: length, allowed characters, scheme, then host and port.
 * Path, query and fragment get the character check alone. Accepted or refused, each request ends
 * at the observer, if one is set.
 */
#include "engine/platform/url_opener.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/core/log.h"

namespace eng {
namespace {

constexpr size_t kMaxAddressLength = 8192;

// The prefix must be given in lower case, since only the text is lowered.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The characters RFC 3986 allows in an address, plus '%' for its escapes. Spaces, quotes,
// backslashes, angle brackets and the like must arrive percent-encoded.
bool IsAddressChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  // strchr also finds the string's terminating zero, so a NUL byte needs its own test.
  return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != 0;
}

bool AllOf(std::string_view s, int (*pred)(int), std::string_view extra = {}) {
  // Empty text passes, so callers rule it out themselves.
  return std::all_of(s.begin(), s.end(), [&](char c) {
    return pred(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
  });
}

bool IsValidPort(std::string_view port) { return !port.empty() && port.size() <= 5 && AllOf(port, std::isdigit); }

bool IsValidHostName(std::string_view name) {
  return !name.empty() && std::isalnum(static_cast<unsigned char>(name.front())) && AllOf(name, std::isalnum, "-._");
}

// [userinfo@]host[:port], the host a name, an IPv4 address or a bracketed IPv6 literal.
bool IsValidAuthority(std::string_view authority) {
  // Userinfo may hold a colon ("user:pw@host"), which would otherwise be taken for the start of
  // the port.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    // Handled before the port search, because an IPv6 literal is full of colons: "[::1]:8080"
    // splits at index 4 into "::1" and ":8080". Empty brackets put the close at 1 and are refused.
    size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1 || !AllOf(authority.substr(1, close - 1), std::isxdigit, ":."))
      return false;
    std::string_view rest = authority.substr(close + 1);
    return rest.empty() || (rest.front() == ':' && IsValidPort(rest.substr(1)));
  }
  size_t colon = authority.find(':');
  // A colon must be followed by a port, so "host:" is refused.
  if (colon != std::string_view::npos && !IsValidPort(authority.substr(colon + 1))) return false;
  return IsValidHostName(authority.substr(0, colon));
}

}  // namespace

UrlOpener& UrlOpener::Instance() {
  static UrlOpener opener;
  return opener;
}

bool UrlOpener::IsAllowed(std::string_view address) {
  if (address.empty() || address.size() > kMaxAddressLength) return false;
  if (!std::all_of(address.begin(), address.end(), [](char c) { return IsAddressChar(static_cast<unsigned char>(c)); }))
    return false;
  size_t afterScheme;
  if (StartsWithNoCase(address, "https://"))
    afterScheme = 8;
  else if (StartsWithNoCase(address, "http://"))
    afterScheme = 7;
  else
    return false;
  std::string_view rest = address.substr(afterScheme);
  return IsValidAuthority(rest.substr(0, rest.find_first_of("/?#")));
}

bool UrlOpener::Open(std::string_view address) {
  std::string text(address);
  bool opened = false;
  if (!IsAllowed(address)) {
    // Never echo what was refused: it may be long, hostile or hold a secret.
    LogWarning("url",
               "refused an address that is not a plain http(s) address (" + std::to_string(address.size()) + " bytes)");
  } else if (m_mode == Mode::Record) {
    m_recorded.push_back(text);
    opened = true;
  } else {
    // Spawn can fail too, so an allowed address may still return false.
    opened = Spawn(text);
  }
  // Runs last so it can report the outcome, and gets the full text even of a refused address.
  if (m_observer) m_observer(text, opened);
  return opened;
}

}  // namespace eng
