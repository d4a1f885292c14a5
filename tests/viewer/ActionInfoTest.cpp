#include "viewer/ActionInfo.h"

#include <gtest/gtest.h>

#include "foundation/Utf8.h"

namespace orv {
namespace {

struct TActionCase {
  const char16_t* text;
  std::uint8_t kind;
  std::int32_t number;
  const char16_t* argument;
};

// Every keyword and prefix, matched without regard to case, with arguments cut by position from
// the text as written; anything that does not match exactly is no action.
TEST(ActionInfo, ParseActionTable) {
  const TActionCase cases[] = {
      {u"exit", actExit, 0, u""},
      {u"NextSlide", actNextSlide, 0, u""},
      {u"PREVSLIDE", actPrevSlide, 0, u""},
      {u"help", actHelp, 0, u""},
      {u"GotoFirstSlide", actGotoSlide, 0, u""},
      {u"pause", actPause, 0, u""},
      {u"Print", actPrint, 0, u""},
      {u"stop", actStop, 0, u""},
      {u"CloseDialog", actCloseDialog, 0, u""},
      {u"saveslide", actSaveSlide, 0, u""},
      {u"changeprinter", actChangePrinter, 0, u""},
      // No trimming: blanks around a keyword make it no action.
      {u" nextslide", actNone, 0, u""},
      {u"nextslide ", actNone, 0, u""},
      {u"nextslides", actNone, 0, u""},
      {u"", actNone, 0, u""},
      {u"gotoslide", actNone, 0, u""},
      // Slide numbers: signed decimal 32-bit, nothing else.
      {u"gotoslide(3)", actGotoSlide, 3, u"3"},
      {u"GotoSlide(+12)", actGotoSlide, 12, u"+12"},
      {u"gotoslide(-1)", actGotoSlide, -1, u"-1"},
      {u"gotoslide(2147483647)", actGotoSlide, 2147483647, u"2147483647"},
      {u"gotoslide(-2147483648)", actGotoSlide, -2147483647 - 1, u"-2147483648"},
      {u"gotoslide(2147483648)", actGotoSlide, -1, u"2147483648"},
      {u"gotoslide(99999999999999999999)", actGotoSlide, -1, u"99999999999999999999"},
      {u"gotoslide(x1)", actGotoSlide, -1, u"x1"},
      {u"gotoslide($10)", actGotoSlide, -1, u"$10"},
      {u"gotoslide( 3)", actGotoSlide, -1, u" 3"},
      {u"gotoslide(-)", actGotoSlide, -1, u"-"},
      {u"gotoslide(Intro)", actGotoSlide, -1, u"Intro"},
      // Too short: the argument shrinks, possibly to nothing.
      {u"gotoslide()", actGotoSlide, -1, u""},
      {u"gotoslide(", actGotoSlide, -1, u""},
      {u"gotoslide(7", actGotoSlide, -1, u""},
      // Quoted arguments keep their case; the quotes and parenthesis are dropped by position.
      {u"OpenWebSite(\"www.Example.org\")", actOpenWebSite, 0, u"www.Example.org"},
      {u"writeemail(\"Me@Example.org\")", actWriteEmail, 0, u"Me@Example.org"},
      {u"runapp(\"C:\\Tools\\A.exe -x\")", actRunApp, 0, u"C:\\Tools\\A.exe -x"},
      {u"RunAppAndExit(\"b.exe\")", actRunAppAndExit, 0, u"b.exe"},
      {u"runpresentation(\"Show.exe\")", actRunPresentation, 0, u"Show.exe"},
      {u"runpresentationandreturn(\"Show.exe\")", actRunPresentationAndReturn, 0, u"Show.exe"},
      {u"opendialog(\"Menu\")", actOpenDialog, 0, u"Menu"},
      {u"openwebsite(\"\")", actOpenWebSite, 0, u""},
      {u"openwebsite(", actOpenWebSite, 0, u""},
      {u"openwebsite(\"", actOpenWebSite, 0, u""},
      {u"runappandexit(", actRunAppAndExit, 0, u""},
      {u"opendialog", actNone, 0, u""},
  };
  for (const TActionCase& c : cases) {
    SCOPED_TRACE(WideToUTF8(c.text));
    const TOrvActionInfo info = ParseAction(c.text);
    EXPECT_EQ(info.Kind, c.kind);
    EXPECT_EQ(info.Number, c.number);
    EXPECT_EQ(info.Text, TWideString(c.argument));
  }
}

// Lower-casing keeps one code unit per code unit, so a text with a character whose lower case is
// longer in other case maps (U+0130) still cuts its argument at the right place.
TEST(ActionInfo, ArgumentPositionsSurviveCaseMapping) {
  const TOrvActionInfo info = ParseAction(u"opendialog(\"\u0130stanbul\")");
  EXPECT_EQ(info.Kind, actOpenDialog);
  EXPECT_EQ(info.Text, u"\u0130stanbul");
}

}  // namespace
}  // namespace orv
