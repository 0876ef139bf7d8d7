// The terminal's character set as the locale names it, the glyphs in it, and the reply to
// the question of widths taken out of what the terminal sends.
#include "host/terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/terminal/terminal_probe.h"

namespace velk::terminal {
namespace {

// Checks three steps that settle how text goes out to a terminal. CharsetOfCodeset picks a
// character set from the locale's codeset name, or none, in which case CharsetRefusal supplies the
// message; CharsetEncoder turns UTF-8 glyphs into that set; TakeProbeReply finds the answer about
// character widths among typed input. The steps are tested apart from each other and share no
// state.
TEST(TerminalCharset, TheLocalesCodesetNamesTheSet) {
  struct Case {
    const char* codeset;
    std::optional<Charset> charset;
  };
  const Case cases[] = {
      {"UTF-8", Charset::kUtf8},
      {"utf8", Charset::kUtf8},
      {"SHIFT_JIS", Charset::kShiftJis},
      {"SJIS", Charset::kShiftJis},
      {"CP932", Charset::kShiftJis},
      {"WINDOWS-31J", Charset::kShiftJis},
      {"SHIFT_JISX0213", Charset::kShiftJis},
      {"EUC-JP", Charset::kEucJp},
      {"eucJP", Charset::kEucJp},
      {"EUC-JP-MS", Charset::kEucJp},
      {"EUC-JISX0213", Charset::kEucJp},
      {"ANSI_X3.4-1968", std::nullopt},
      {"ISO-8859-1", std::nullopt},
      {"EUC-KR", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CharsetOfCodeset(c.codeset), c.charset) << c.codeset;
  const std::string refusal = CharsetRefusal("ANSI_X3.4-1968");
  // The message must fit on one line and name both the codeset found and the option that works
  // without a terminal.
  EXPECT_EQ(refusal.find('\n'), std::string::npos);
  EXPECT_NE(refusal.find("ANSI_X3.4-1968"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("--display=headless"), std::string::npos) << refusal;
}

// Glyph returns an empty string when the set has no form for a character, while Text writes "?" in
// its place, so a caller of Glyph has to handle the empty result itself.
TEST(TerminalCharset, GlyphsInEachSet) {
  struct Case {
    const char* glyph;            // UTF-8
    std::string shiftJis, eucJp;  // empty: no form
  };
  const Case cases[] = {
      {"A", "A", "A"},
      {"\\", "\\", "\\"},
      {"\xE3\x81\x93", "\x82\xB1", "\xA4\xB3"},  // こ
      {"\xE2\x97\x8B", "\x81\x9B", "\xA1\xFB"},  // ○
      {"\xEF\xBD\xB1", "\xB1", "\x8E\xB1"},      // ｱ
      {"\xE2\x91\xA0", "\x87\x40", "\xAD\xA1"},  // ①, an NEC character
      {"\xEF\xBD\x9E", "\x81\x60", "\xA1\xC1"},  // ～ as CP932 decodes 0x8160
      {"\xE2\x96\x80", "", ""},                  // ▀: neither set has it
      {"\xEF\xBF\xBD", "", ""},                  // U+FFFD
  };
  // Without an argument the encoder is a UTF-8 one, which gives each glyph back unchanged.
  CharsetEncoder utf8;
  CharsetEncoder shiftJis(Charset::kShiftJis);
  CharsetEncoder eucJp(Charset::kEucJp);
  for (const Case& c : cases) {
    EXPECT_EQ(utf8.Glyph(c.glyph), c.glyph);
    EXPECT_EQ(shiftJis.Glyph(c.glyph), c.shiftJis) << c.glyph;
    EXPECT_EQ(eucJp.Glyph(c.glyph), c.eucJp) << c.glyph;
  }
  EXPECT_EQ(eucJp.Text("velk - \xE3\x81\x8B\xE3\x81\xAA \xE2\x96\x80"),
            "velk - \xA4\xAB\xA4\xCA ?");  // かな, and "?" for what EUC-JP lacks
}

// The reply is a cursor position report, ESC [ row ; column R. A character drawn at column 1
// leaves the cursor at column 2 if it is narrow and at 3 if it is wide; any other position in
// these cases gives kUnknown. A complete reply is cut out even then, while an unfinished or
// different sequence gives no value and stays in the input.
TEST(TerminalProbe, TheReplyIsTakenOutOfTheInput) {
  struct Case {
    const char* name;
    std::string input;
    std::optional<AmbiguousWidth> width;
    std::string left;  // what stays: typed input
  };
  const Case cases[] = {
      {"one column", "\x1b[1;2R", AmbiguousWidth::kNarrow, ""},
      {"two columns", "\x1b[1;3R", AmbiguousWidth::kWide, ""},
      {"nothing drawn", "\x1b[1;1R", AmbiguousWidth::kUnknown, ""},
      {"somewhere else", "\x1b[12;40R", AmbiguousWidth::kUnknown, ""},
      {"keys around it", "ab\x1b[1;2Rcd", AmbiguousWidth::kNarrow, "abcd"},
      {"an arrow before it", "\x1b[A\x1b[1;3R", AmbiguousWidth::kWide, "\x1b[A"},
      {"Escape typed before it", "\x1b\x1b[1;2R", AmbiguousWidth::kNarrow, "\x1b"},
      {"a function key that looks alike", "\x1b[1;2Q", std::nullopt, "\x1b[1;2Q"},
      {"not whole yet", "x\x1b[1;", std::nullopt, "x\x1b[1;"},
      {"nothing", "typed", std::nullopt, "typed"},
  };
  for (const Case& c : cases) {
    // TakeProbeReply edits the string it is given, so it works on a copy of the constant case.
    std::string input = c.input;
    EXPECT_EQ(TakeProbeReply(input), c.width) << c.name;
    EXPECT_EQ(input, c.left) << c.name;
  }
}

}  // namespace
}  // namespace velk::terminal
