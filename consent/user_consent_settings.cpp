/*
 * Fills a UserConsentSettings from JSON: the loader reads the file, passes its text to the parser,
 * then loads the two logos, whose file names come from the parsed fields. Values go straight into
 * the caller's struct, so an absent key leaves what was there, and text that is not a JSON object
 * leaves the struct untouched.
 */
#include "consent/user_consent_settings.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/file_text.h"
#include "engine/core/log.h"

namespace qp {
namespace {

// Any T other than bool is checked as a string, so another field type needs its own branch. An
// absent key is passed over silently; the number 1 for isCmpEnabled is not converted to true but
// adds the key to badFields.
template <class T>
void ReadField(const nlohmann::json& doc, const char* key, T& field, std::string& badFields) {
  auto it = doc.find(key);
  if (it == doc.end()) return;
  bool ok = false;
  if constexpr (std::is_same_v<T, bool>)
    ok = it->is_boolean();
  else
    ok = it->is_string();
  if (ok)
    field = it->template get<T>();
  else
    badFields += std::string(badFields.empty() ? "" : ", ") + key;
}

eng::TexturePtr LoadLogo(const std::filesystem::path& dir, const std::string& file) {
  if (file.empty()) return nullptr;
  // The asset names files beside itself only.
  const std::filesystem::path name(file);
  // "logo.png" passes and "art/logo.png" has a parent path; "." and ".." have none, so they are
  // compared by themselves.
  if (name.has_parent_path() || name.is_absolute() || file == "." || file == "..") {
    eng::LogWarning("consent", "logo \"" + file + "\" is not a plain file name; no logo");
    return nullptr;
  }
  return eng::Texture::LoadFile((dir / name).string());
}

}  // namespace

bool ReadUserConsentSettings(const std::string& text, UserConsentSettings& out, std::string& error) {
  // With exceptions off, malformed text gives a discarded value instead of throwing.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the consent settings are not a JSON object";
    return false;
  }
  std::string bad;
  ReadField(doc, "isCmpEnabled", out.isCmpEnabled, bad);
  ReadField(doc, "ignoreCMPDate", out.ignoreCMPDate, bad);
  ReadField(doc, "termsLink", out.termsLink, bad);
  ReadField(doc, "privacyLink", out.privacyLink, bad);
  ReadField(doc, "companyName", out.companyName, bad);
  ReadField(doc, "companyLogo", out.companyLogoFile, bad);
  ReadField(doc, "sharkLogo", out.sharkLogoFile, bad);
  if (!bad.empty()) eng::LogWarning("consent", "consent settings: wrong type of " + bad + "; defaults kept");
  return true;
}

bool LoadUserConsentSettings(const std::string& path, UserConsentSettings& out, std::string& error) {
  const std::optional<std::string> text = eng::ReadFileText(path);
  if (!text) {
    error = "cannot read " + path;
    return false;
  }
  if (!ReadUserConsentSettings(*text, out, error)) {
    error = path + ": " + error;
    return false;
  }
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  out.companyLogo = LoadLogo(dir, out.companyLogoFile);
  out.sharkLogo = LoadLogo(dir, out.sharkLogoFile);
  return true;
}

}  // namespace qp
