// The fonts text is drawn with: FreeType faces (for rasterising) and HarfBuzz fonts (for
// shaping) opened from system font files, arranged as a fallback chain of entries, one per group
// of scripts (Latin/Cyrillic/Greek, Arabic, Hebrew, Devanagari, Thai, CJK). The chain comes from
// content/fonts.json or a built-in default. One library lives as long as the UI system; faces
// are never unloaded, so FontFace pointers stay valid for its whole life.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace eng {

class FontFace {
 public:
  FontFace(int id, std::string entryName, std::string path, bool bold, FT_FaceRec_* ft, hb_font_t* hb);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  int Id() const { return m_id; }
  const std::string& EntryName() const { return m_entryName; }  // "Latin", "Arabic", ...
  const std::string& Path() const { return m_path; }
  bool Bold() const { return m_bold; }
  bool HasGlyph(char32_t cp) const;
  // Vertical metrics in ems (ascender positive, descender negative).
  float Ascender() const { return m_ascender; }
  float Descender() const { return m_descender; }
  float LineGap() const { return m_lineGap; }
  int UnitsPerEm() const { return m_unitsPerEm; }

  FT_FaceRec_* FtFace() const { return m_ft; }
  hb_font_t* HbFont() const { return m_hb; }

 private:
  int m_id;
  std::string m_entryName;
  std::string m_path;
  bool m_bold;
  FT_FaceRec_* m_ft;
  hb_font_t* m_hb;
  float m_ascender = 0.8f, m_descender = -0.2f, m_lineGap = 0;
  int m_unitsPerEm = 1000;
};

class FontLibrary {
 public:
  // One link of the chain: a regular face, its bold face (the regular one when there is none),
  // and the scripts (ISO 15924 tags such as "Arab") it is the first choice for.
  struct Entry {
    std::string name;
    FontFace* regular = nullptr;
    FontFace* bold = nullptr;
    std::vector<uint32_t> scripts;  // HarfBuzz script tags
  };

  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Reads the chain from a fonts.json; a missing or broken file logs one line and loads the
  // built-in chain. A missing font file logs one line and its entry is left out; with no font
  // at all, the first font file found under the search folders is used.
  void LoadChain(const std::string& fontsJsonPath);
  void LoadDefaultChain();

  const std::vector<Entry>& Chain() const { return m_chain; }
  bool Empty() const { return m_chain.empty(); }
  // The first entry's face: its metrics set the line height.
  FontFace* Primary(bool bold) const;
  const Entry* FindEntry(const std::string& name) const;
  // The face that draws cp: an entry made for its script first, then the chain in order;
  // preferred (an entry index, or -1) goes before both. Null when no face has the glyph.
  FontFace* FaceFor(char32_t cp, uint32_t script, bool bold, int preferred = -1) const;
  int EntryIndex(const std::string& name) const;

  // Finds a font file by file name in the folders (recursively); "" when it is not there.
  static std::string FindFontFile(const std::string& fileName, const std::vector<std::string>& dirs);

 private:
  struct EntrySpec {
    std::string name;
    std::vector<std::string> files, boldFiles, scripts;
  };
  void Build(const std::vector<EntrySpec>& specs, const std::vector<std::string>& dirs);
  FontFace* Open(const std::string& path, const std::string& entryName, bool bold);
  static std::vector<EntrySpec> DefaultSpecs();
  static std::vector<std::string> DefaultDirs();

  FT_LibraryRec_* m_ft = nullptr;
  std::vector<std::unique_ptr<FontFace>> m_faces;
  std::vector<Entry> m_chain;
};

}  // namespace eng
