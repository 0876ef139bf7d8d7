// The number form, the whole-number conversion and the number syntax of text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "console/machine/number_form.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

// Checks how a float is written as text by NumberForm and how it is turned into a 16-bit whole
// number by WholeNumber. Each conversion has one parameterised body fed by tables of rows, so a
// new case is a new row and needs no new code. Four tables feed the text body, and each row runs
// as a test of its own with no state carried between them. Values that have no text form are
// checked apart, because they end in a fatal error instead of a string.
struct FormCase {
  // The literal is rounded to the nearest float first, and the expected text follows that stored
  // value: 99999.99f is held as 99999.9921875, which still gives 99999.99 at seven digits.
  float value;
  const char* form;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormCase. Hex shows the exact value, where the default six digits would print 1234566.5f and
// 1234567.0f alike.
void PrintTo(const FormCase& c, std::ostream* out) { *out << std::hexfloat << c.value; }

class NumberFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(NumberFormTest, WritesTheSignPlaceSevenDigitsAndABlank) {
  EXPECT_EQ(NumberForm(GetParam().value), GetParam().form);
}

// 12345678 has eight digits before the point, so it takes an exponent and its seventh digit rounds
// up from 7 to 8. At the small end, .0000001 just fits in seven decimal places, while 1E-08 would
// need eight.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberFormTest,
    ::testing::Values(FormCase{120.0f, " 120 "}, FormCase{-5.0f, "-5 "}, FormCase{0.0f, " 0 "},
                      FormCase{0.5f, " .5 "}, FormCase{1.0f / 3.0f, " .3333333 "},
                      FormCase{1234567.0f, " 1234567 "}, FormCase{12345678.0f, " 1.234568E+07 "},
                      FormCase{10000000.0f, " 1E+07 "}, FormCase{0.0000001f, " .0000001 "},
                      FormCase{0.00000001f, " 1E-08 "}));

// Values whose exact expansion has 5 as its eighth and last digit after an even seventh:
// rounding half up on the expansion goes up where printf's round-half-even goes down.
INSTANTIATE_TEST_SUITE_P(
    HalfUpOnTheExpansion, NumberFormTest,
    ::testing::Values(FormCase{1234566.5f, " 1234567 "}, FormCase{123456.25f, " 123456.3 "},
                      FormCase{-123456.25f, "-123456.3 "}, FormCase{1000000.5f, " 1000001 "},
                      FormCase{10000005.0f, " 1.000001E+07 "},
                      FormCase{16777215.0f, " 1.677722E+07 "},
                      FormCase{0x1p-11f, " 4.882813E-04 "},        // 0.00048828125
                      FormCase{0x1.2p-6f, " 1.757813E-02 "},       // 0.017578125
                      FormCase{0x1.fffffep+2f, " 8 "}));           // 7.9999995231628...

// The expansion decides, not a rounded shorter form of it: 1.00484549999237... keeps its
// seventh digit, while 0.9999999999... and 2.4999999937e-7 carry into a new first digit.
INSTANTIATE_TEST_SUITE_P(
    CutExpansion, NumberFormTest,
    ::testing::Values(FormCase{0x1.013d8ep+0f, " 1.004845 "},
                      FormCase{0x1.fffffep-1f, " .9999999 "},  // 0.99999994039...
                      FormCase{2.5e-7f, " 2.5E-07 "}, FormCase{1.2e-7f, " 1.2E-07 "},
                      FormCase{1e38f, " 1E+38 "}, FormCase{123.456789f, " 123.4568 "},
                      FormCase{99999.99f, " 99999.99 "}, FormCase{0.1f, " .1 "},
                      FormCase{0.05f, " .05 "}, FormCase{65536.5f, " 65536.5 "}));

// The digits left after rounding and dropping trailing zeros choose the notation: 1.5e-6 ends at
// the seventh decimal place and stays plain, but 1.234568E-04 would need ten places. Negative zero
// loses its sign, and denormals still get seven digits.
INSTANTIATE_TEST_SUITE_P(
    Notation, NumberFormTest,
    ::testing::Values(FormCase{9999999.0f, " 9999999 "}, FormCase{1000000.0f, " 1000000 "},
                      FormCase{15000000.0f, " 1.5E+07 "}, FormCase{1e10f, " 1E+10 "},
                      FormCase{1.5e-6f, " .0000015 "}, FormCase{0.000123456789f, " 1.234568E-04 "},
                      FormCase{-0.00000001f, "-1E-08 "}, FormCase{-0.0f, " 0 "},
                      FormCase{FLT_MAX, " 3.402823E+38 "}, FormCase{-FLT_MAX, "-3.402823E+38 "},
                      FormCase{FLT_MIN, " 1.175494E-38 "},
                      FormCase{std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
                      FormCase{8 * std::numeric_limits<float>::denorm_min(), " 1.121039E-44 "}));

TEST(NumberFormOverflow, AnInfinityOrNanHasNoFormAndOverflows) {
  for (float value : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FATAL(NumberForm(value), 6);
  }
}

// The flag changes what the number means: {32767.5f, 6, true} expects fatal error 6, not a result
// of 6.
struct WholeCase {
  float value;
  int whole;  // or the fatal error number when `fatal`
  bool fatal;
};

class WholeNumberTest : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeNumberTest, RoundsHalvesToEvenWithinSixteenBits) {
  const WholeCase& c = GetParam();
  if (c.fatal) {
    EXPECT_FATAL(WholeNumber(c.value), c.whole);
  } else {
    EXPECT_EQ(WholeNumber(c.value), c.whole);
  }
}

// The limits apply to the rounded value. 32767.5 ties to the even 32768, which is out of range,
// while -32768.5 ties to -32768 and fits; -32768.51 is past the tie, rounds to -32769 and is
// fatal.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeNumberTest,
    ::testing::Values(WholeCase{0.5f, 0, false}, WholeCase{1.5f, 2, false},
                      WholeCase{2.5f, 2, false}, WholeCase{3.5f, 4, false},
                      WholeCase{-2.5f, -2, false}, WholeCase{-0.5f, 0, false},
                      WholeCase{2.4999998f, 2, false}, WholeCase{-7.6f, -8, false},
                      WholeCase{32767.0f, 32767, false}, WholeCase{32767.4f, 32767, false},
                      WholeCase{-32768.0f, -32768, false}, WholeCase{-32768.5f, -32768, false},
                      WholeCase{32767.5f, 6, true}, WholeCase{-32768.51f, 6, true},
                      WholeCase{40000.0f, 6, true}, WholeCase{-1e30f, 6, true},
                      WholeCase{std::numeric_limits<float>::infinity(), 6, true},
                      WholeCase{-std::numeric_limits<float>::infinity(), 6, true},
                      WholeCase{std::numeric_limits<float>::quiet_NaN(), 6, true}));

}  // namespace
}  // namespace velk
