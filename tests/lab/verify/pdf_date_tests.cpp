// A PDF without its creation date: two drawings that differ in the date alone, even in
// its length, become the same bytes; anything else still differs.
#include <gtest/gtest.h>

#include <string>

#include "lab/verify/pdf_date.h"

namespace pendula::lab {
namespace {

// A small PDF of cairo's layout: objects, the document information with its date, one
// object after it, the cross-reference table and startxref. `shift` is added to the
// offsets that lie after the date, as a date of another length moves them.
std::string pdf(const std::string& date, int shift, const std::string& body = "<< >>") {
  const std::string pad = [](int value) {
    std::string digits = std::to_string(value);
    return std::string(10 - digits.size(), '0') + digits;
  }(100 + shift);
  return "%PDF-1.5\n1 0 obj\n" + body + "\nendobj\n2 0 obj\n<< /CreationDate (" + date +
         ") >>\nendobj\n3 0 obj\n<< >>\nendobj\nxref\n0 4\n0000000000 65535 f \n"
         "0000000009 00000 n \n0000000031 00000 n \n" +
         pad + " 00000 n \nstartxref\n" + std::to_string(200 + shift) + "\n%%EOF\n";
}

TEST(PdfDate, OnlyTheDateAndTheOffsetsItMovesAreLeftOut) {
  const auto utc = withoutCreationDate(pdf("D:20261225120816Z", 0));
  ASSERT_TRUE(utc.has_value());
  EXPECT_EQ(utc->find("20261225"), std::string::npos);
  // "+05'30" where UTC has "Z": five bytes more, and the offsets after the date with them.
  EXPECT_EQ(withoutCreationDate(pdf("D:20261225174501+05'30", 5)), utc);
  struct Case {
    const char* what;
    std::string text;
  } differ[] = {
      {"an offset that does not move with the date", pdf("D:20261225174501+05'30", 0)},
      {"another byte before the date", pdf("D:20261225120816Z", 0, "<< /A >>")},
  };
  for (const Case& c : differ) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(withoutCreationDate(c.text), utc);
  }
  struct Refused {
    const char* what;
    std::string text;
  } refused[] = {
      {"no date", "%PDF-1.5\nxref\n0 1\n0000000000 65535 f \nstartxref\n9\n%%EOF\n"},
      {"two dates", pdf("D:1", 0, "<< /CreationDate (D:2) >>")},
      {"no table after the date", pdf("D:1", 0).substr(0, 60)},
      {"a table cut short", pdf("D:1", 0).substr(0, pdf("D:1", 0).find("startxref") - 30)},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(withoutCreationDate(c.text).has_value());
  }
}

}  // namespace
}  // namespace pendula::lab
