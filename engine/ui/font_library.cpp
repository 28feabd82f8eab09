/*
 * Builds an ordered chain of fonts and picks from it the face that can draw a given character. The
 * chain comes from a JSON list or from built-in specs; both go through Build, which finds the
 * files, opens each one with FreeType and HarfBuzz and, if nothing on the list opens, takes
 * another font from the folders. The library owns the faces, while chain entries only point at
 * them and may share one. FaceFor, Primary and the entry lookups then read the finished chain.
 */
#include "engine/ui/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/file_text.h"
#include "engine/core/log.h"

namespace eng {

namespace fs = std::filesystem;

FontFace::FontFace(int id, std::string entryName, std::string path, bool bold, FT_FaceRec_* ft, hb_font_t* hb)
    : m_id(id), m_entryName(std::move(entryName)), m_path(std::move(path)), m_bold(bold), m_ft(ft), m_hb(hb) {
  // Metrics are stored as fractions of the em: with 1000 units, ascender 900, descender -200 and
  // height 1200 they become 0.9, -0.2 and a line gap of 0.1. A face that reports no em size is
  // treated as having 1000 units, which avoids a division by zero.
  m_unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
  const float upem = static_cast<float>(m_unitsPerEm);
  if (ft->ascender != 0 || ft->descender != 0) {
    m_ascender = ft->ascender / upem;
    m_descender = ft->descender / upem;
    m_lineGap = std::max(0.0f, (ft->height - (ft->ascender - ft->descender)) / upem);
  }
}

FontFace::~FontFace() {
  hb_font_destroy(m_hb);
  FT_Done_Face(m_ft);
}

bool FontFace::HasGlyph(char32_t cp) const {
  hb_codepoint_t glyph = 0;
  // Glyph 0 is the font's "missing" box, so a mapping to it counts as not having the character.
  return hb_font_get_nominal_glyph(m_hb, cp, &glyph) && glyph != 0;
}

FontLibrary::FontLibrary() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) LogError("font", "FreeType failed to start: no text will be drawn");
  m_ft = lib;
}

FontLibrary::~FontLibrary() {
  // Faces must go before the library: FT_Done_FreeType frees the faces still open, and a later
  // FT_Done_Face would touch freed memory.
  m_chain.clear();
  m_faces.clear();
  if (m_ft) FT_Done_FreeType(m_ft);
}

std::vector<FontLibrary::EntrySpec> FontLibrary::DefaultSpecs() {
  return {
      {"Latin", {"NotoSans-Regular.ttf"}, {"NotoSans-Bold.ttf"}, {"Latn", "Cyrl", "Grek"}},
      {"Arabic",
       {"NotoSansArabic-Regular.ttf", "NotoNaskhArabic-Regular.ttf"},
       {"NotoSansArabic-Bold.ttf", "NotoNaskhArabic-Bold.ttf"},
       {"Arab"}},
      {"Hebrew", {"NotoSansHebrew-Regular.ttf"}, {"NotoSansHebrew-Bold.ttf"}, {"Hebr"}},
      {"Devanagari", {"NotoSansDevanagari-Regular.ttf"}, {"NotoSansDevanagari-Bold.ttf"}, {"Deva"}},
      {"Thai",
       {"NotoSansThai-Regular.ttf", "NotoLoopedThai-Regular.ttf"},
       {"NotoSansThai-Bold.ttf", "NotoLoopedThai-Bold.ttf"},
       {"Thai"}},
      {"Korean",
       {"NanumGothic.ttf", "NanumBarunGothic.ttf"},
       {"NanumGothicBold.ttf", "NanumBarunGothicBold.ttf"},
       {"Hang"}},
      {"CJK", {"DroidSansFallbackFull.ttf", "DroidSansFallback.ttf"}, {}, {"Hani", "Hira", "Kana", "Hang", "Bopo"}},
  };
}

std::vector<std::string> FontLibrary::DefaultDirs() {
  return {"/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype/droid", "/usr/share/fonts/truetype/nanum",
          "/usr/share/fonts"};
}

void FontLibrary::LoadDefaultChain() { Build(DefaultSpecs(), DefaultDirs()); }

void FontLibrary::LoadChain(const std::string& fontsJsonPath) {
  const std::optional<std::string> text = ReadFileText(fontsJsonPath);
  if (!text) {
    LogWarning("font", "cannot read " + fontsJsonPath + "; using the built-in font chain");
    LoadDefaultChain();
    return;
  }
  std::vector<EntrySpec> specs;
  std::vector<std::string> dirs;
  try {
    const auto doc = nlohmann::json::parse(*text);
    const fs::path base = fs::path(fontsJsonPath).parent_path();
    // Relative folders are taken from the list's own folder: "fonts" in "data/ui/list.json"
    // becomes "data/ui/fonts". The key may be absent, and the default folders are then used.
    for (const auto& d : doc.value("search_dirs", nlohmann::json::array())) {
      fs::path p = d.get<std::string>();
      dirs.push_back((p.is_relative() ? base / p : p).lexically_normal().string());
    }
    // "name" and "files" are required, "bold" and "scripts" optional. One malformed entry throws
    // and discards the whole list, and since Build has not run yet, no half-read chain results.
    for (const auto& e : doc.at("chain")) {
      EntrySpec spec;
      spec.name = e.at("name").get<std::string>();
      spec.files = e.at("files").get<std::vector<std::string>>();
      spec.boldFiles = e.value("bold", std::vector<std::string>{});
      spec.scripts = e.value("scripts", std::vector<std::string>{});
      specs.push_back(std::move(spec));
    }
  } catch (const std::exception& ex) {
    LogWarning("font", "bad font list " + fontsJsonPath + " (" + ex.what() + "); using the built-in font chain");
    LoadDefaultChain();
    return;
  }
  if (dirs.empty()) dirs = DefaultDirs();
  Build(specs, dirs);
}

std::string FontLibrary::FindFontFile(const std::string& fileName, const std::vector<std::string>& dirs) {
  // Names come from a content file: a bare file name only, never a path.
  if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
      fileName == "." || fileName == "..")
    return "";
  std::error_code ec;
  // All folders are checked directly before any is searched in depth, so a file lying directly in
  // the last folder wins over one nested in the first. It also spares the slow recursive walk in
  // the common case.
  for (const auto& dir : dirs) {
    const fs::path direct = fs::path(dir) / fileName;
    if (fs::is_regular_file(direct, ec)) return direct.string();
  }
  for (const auto& dir : dirs) {
    if (!fs::is_directory(dir, ec)) continue;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      if (it->path().filename() == fileName && it->is_regular_file(ec)) return it->path().string();
    }
  }
  return "";
}

FontFace* FontLibrary::Open(const std::string& path, const std::string& entryName, bool bold) {
  if (!m_ft) return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(m_ft, path.c_str(), 0, &ft) != 0) {
    LogWarning("font", "cannot open font " + path);
    return nullptr;
  }
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!blob) {
    FT_Done_Face(ft);
    LogWarning("font", "cannot read font " + path);
    return nullptr;
  }
  hb_face_t* face = hb_face_create(blob, 0);
  // HarfBuzz objects are reference counted: the face keeps the blob and the font keeps the face,
  // so dropping the local references here leaves the font as the sole owner.
  hb_blob_destroy(blob);
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  // Shaping runs in font units (unhinted), so results scale to any pixel size.
  hb_ot_font_set_funcs(font);
  // The id is the face's index in m_faces, which Build only appends to. From here the FontFace
  // owns both handles and releases them in its destructor.
  m_faces.push_back(std::make_unique<FontFace>(static_cast<int>(m_faces.size()), entryName, path, bold, ft, font));
  return m_faces.back().get();
}

void FontLibrary::Build(const std::vector<EntrySpec>& specs, const std::vector<std::string>& dirs) {
  // Only the chain is reset. Faces opened by an earlier Build stay in m_faces, so pointers to them
  // remain valid and the same paths are reused.
  m_chain.clear();
  auto openFirst = [&](const std::vector<std::string>& files, const std::string& name, bool bold) -> FontFace* {
    // The files are alternatives in order of preference; one that is missing or fails to open
    // gives way to the next.
    for (const auto& f : files) {
      const std::string path = FindFontFile(f, dirs);
      if (path.empty()) continue;
      // A face already opened under another entry is shared rather than opened twice.
      for (auto& face : m_faces)
        if (face->Path() == path) return face.get();
      if (FontFace* face = Open(path, name, bold)) return face;
    }
    return nullptr;
  };
  for (const auto& spec : specs) {
    Entry entry;
    entry.name = spec.name;
    entry.regular = openFirst(spec.files, spec.name, false);
    if (!entry.regular) {
      LogWarning("font", "no font file found for \"" + spec.name + "\" (" + (spec.files.empty() ? "" : spec.files[0]) +
                             "); its scripts fall back to the other fonts");
      // Skipping the entry keeps a rule the lookups depend on: every entry in the chain has a
      // non-null regular face, and a non-null bold one through the fallback below.
      continue;
    }
    entry.bold = spec.boldFiles.empty() ? nullptr : openFirst(spec.boldFiles, spec.name, true);
    if (!entry.bold) entry.bold = entry.regular;
    // Script tags such as "Latn" become HarfBuzz script values, which FaceFor compares with its
    // script argument; -1 means the string ends at its null character.
    for (const auto& s : spec.scripts) entry.scripts.push_back(hb_script_from_string(s.c_str(), -1));
    m_chain.push_back(std::move(entry));
  }
  if (!m_chain.empty()) return;
  // Nothing from the list: any font is better than no text.
  std::error_code ec;
  std::vector<std::string> found;
  for (const auto& dir : dirs) {
    if (!fs::is_directory(dir, ec)) continue;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      const auto ext = it->path().extension().string();
      if (ext == ".ttf" || ext == ".otf") found.push_back(it->path().string());
    }
  }
  // Directory iteration has no specified order; sorting makes the choice repeatable for the same
  // set of files.
  std::sort(found.begin(), found.end());
  for (const auto& path : found) {
    if (FontFace* face = Open(path, "Fallback", false)) {
      LogWarning("font", "none of the listed fonts was found; drawing all text with " + path);
      // The one face serves as both regular and bold. With no scripts listed, FaceFor reaches this
      // entry through its last loop, or through the preferred index.
      m_chain.push_back(Entry{"Fallback", face, face, {}});
      return;
    }
  }
  LogError("font", "no font file at all under the font folders: text will not be drawn");
}

FontFace* FontLibrary::Primary(bool bold) const {
  if (m_chain.empty()) return nullptr;
  return bold ? m_chain[0].bold : m_chain[0].regular;
}

const FontLibrary::Entry* FontLibrary::FindEntry(const std::string& name) const {
  const int i = EntryIndex(name);
  // The pointer aims into m_chain, so the next Build invalidates it.
  return i < 0 ? nullptr : &m_chain[i];
}

int FontLibrary::EntryIndex(const std::string& name) const {
  // With duplicate names the first entry wins; -1 means not found, which FaceFor accepts as no
  // preference.
  for (size_t i = 0; i < m_chain.size(); ++i)
    if (m_chain[i].name == name) return static_cast<int>(i);
  return -1;
}

FontFace* FontLibrary::FaceFor(char32_t cp, uint32_t script, bool bold, int preferred) const {
  auto pick = [&](const Entry& e) { return bold ? e.bold : e.regular; };
  // Three tries, each requiring the glyph itself: the preferred entry, then entries listing the
  // script, then any entry, in chain order. In the built-in chain a "Hang" character tries Korean
  // first and CJK next, as both list that script. Null means that no font in the chain has the
  // character.
  if (preferred >= 0 && preferred < static_cast<int>(m_chain.size()) && pick(m_chain[preferred])->HasGlyph(cp))
    return pick(m_chain[preferred]);
  for (const auto& e : m_chain)
    if (std::find(e.scripts.begin(), e.scripts.end(), script) != e.scripts.end() && pick(e)->HasGlyph(cp))
      return pick(e);
  for (const auto& e : m_chain)
    if (pick(e)->HasGlyph(cp)) return pick(e);
  return nullptr;
}

}  // namespace eng
