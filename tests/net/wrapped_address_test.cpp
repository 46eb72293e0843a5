/*
 * Checks AddressToAskFor, which turns a stored download address into the address to ask for. http
 * and https addresses pass through unchanged, and thunder, flashget and qqdl wrappers are
 * unwrapped to the web address they hold. Anything else comes back not askable, with its scheme
 * lowercased. Each test hands a table of rows to ExpectAll.
 */
#include "wrapped_address.h"

#include <gtest/gtest.h>

namespace fenlodar::net {
namespace {

struct Case {
  const char* stored;
  bool askable;
  // The expected url when askable is true, otherwise the expected scheme; an address without a
  // scheme expects "".
  const char* url_or_scheme;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // Tags every failure with the stored address, so the failing row of a table can be told apart.
    SCOPED_TRACE(c.stored);
    const AddressToAsk ask = AddressToAskFor(c.stored);
    EXPECT_EQ(ask.askable, c.askable);
    // Only one of url and scheme is checked per row, chosen by the expected askable.
    EXPECT_EQ(c.askable ? ask.url : ask.scheme, c.url_or_scheme);
  }
}

TEST(AddressToAskFor, WebAddressesAsTheyStand) {
  ExpectAll({
      {"http://h.test/f.zip", true, "http://h.test/f.zip"},
      {"https://h.test/f.zip?a=1#x", true, "https://h.test/f.zip?a=1#x"},
      {"HTTP://H.test/F.zip", true, "HTTP://H.test/F.zip"},
      {"HttpS://h.test/", true, "HttpS://h.test/"},
  });
}

// The scheme is reported in lower case whatever case it was stored in, as the two ftp rows show.
TEST(AddressToAskFor, OtherSchemesAreNotAsked) {
  ExpectAll({
      {"ftp://h.test/f.zip", false, "ftp"},
      {"FTP://h.test/f.zip", false, "ftp"},
      {"ed2k://|file|f.zip|100|0123456789ABCDEF0123456789ABCDEF|/", false, "ed2k"},
      {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", false, "magnet"},
      {"", false, ""},
      {"h.test/f.zip", false, ""},
  });
}

// The wrapper's scheme may be in any case, padding may be left off, and a trailing "/" added after
// the code is ignored. Both base64 alphabets are accepted, and bytes that are not plain ASCII come
// out percent-encoded in upper-case hex.
TEST(AddressToAskFor, WrappersAtTheAddressTheyWrap) {
  ExpectAll({
      {"thunder://QUFodHRwOi8vaC50ZXN0L2YuemlwWlo=", true, "http://h.test/f.zip"},
      {"Thunder://QUFodHRwOi8vaC50ZXN0L2YuemlwWlo=", true, "http://h.test/f.zip"},
      // Without padding, with a "/" added, or both.
      {"thunder://QUFodHRwOi8vaC50ZXN0L2YuemlwWlo", true, "http://h.test/f.zip"},
      {"thunder://QUFodHRwOi8vaC50ZXN0L2YuemlwWlo=/", true, "http://h.test/f.zip"},
      {"thunder://QUFodHRwOi8vaC50ZXN0L2YuemlwWlo/", true, "http://h.test/f.zip"},
      // "/" inside the code, and its URL-safe form "_"; "+" and "-".
      {"thunder://QUFodHRwOi8vaC50ZXN0Lz9hPT8/P1pa", true, "http://h.test/?a=???"},
      {"thunder://QUFodHRwOi8vaC50ZXN0Lz9hPT8_P1pa", true, "http://h.test/?a=???"},
      {"thunder://QUFodHRwOi8vaC50ZXN0Lz9hPT8/P1pa/", true, "http://h.test/?a=???"},
      {"thunder://QUFodHRwOi8vaC50ZXN0Lz9hPT4+Plpa", true, "http://h.test/?a=>>>"},
      {"thunder://QUFodHRwOi8vaC50ZXN0Lz9hPT4-Plpa", true, "http://h.test/?a=>>>"},
      {"flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oLnRlc3QvZi56aXBbRkxBU0hHRVRd", true,
       "http://h.test/f.zip"},
      {"flashget://W0ZMQVNIR0VUXWh0dHA6Ly9oLnRlc3QvZi56aXBbRkxBU0hHRVRd&1926", true,
       "http://h.test/f.zip"},
      {"qqdl://aHR0cDovL2gudGVzdC9mLnppcA==", true, "http://h.test/f.zip"},
      {"qqdl://aHR0cDovL2gudGVzdC9mLnppcD94PTE=", true, "http://h.test/f.zip?x=1"},
      {"qqdl://aHR0cDovL2gudGVzdC9mLnppcA", true, "http://h.test/f.zip"},
      // A "/" that is the code's last character, and one added after it.
      {"qqdl://aHR0cDovL2gudGVzdC9hYmM/", true, "http://h.test/abc?"},
      {"qqdl://aHR0cDovL2gudGVzdC9mLnppcA/", true, "http://h.test/f.zip"},
      // GBK bytes and a space in the wrapped address, percent-encoded as they stand.
      {"thunder://QUFodHRwOi8vaC50ZXN0L87EvP4uemlwWlo=", true,
       "http://h.test/%CE%C4%BC%FE.zip"},
      {"thunder://QUFIVFRQUzovL2gudGVzdC9mIHppcFpa", true, "HTTPS://h.test/f%20zip"},
  });
}

// A code that decodes to a non-web address reports the inner scheme. A code that does not decode,
// or lacks its wrapper's markers, reports the wrapper's own scheme.
TEST(AddressToAskFor, AWrapperThatDoesNotHoldAWebAddress) {
  ExpectAll({
      {"thunder://QUFmdHA6Ly9oLnRlc3QvZi56aXBaWg==", false, "ftp"},
      {"thunder://QUFoLnRlc3QvZi56aXBaWg==", false, ""},
      // Markers missing: a qqdl code in a thunder wrapper.
      {"thunder://aHR0cDovL2gudGVzdC9mLnppcA==", false, "thunder"},
      {"flashget://QUFodHRwOi8vaC50ZXN0L2YuemlwWlo=", false, "flashget"},
      // Not base64.
      {"thunder://QUFodHRw*i8vaC50ZXN0L2YuemlwWlo=", false, "thunder"},
      {"qqdl://aHR0cDovL2gudGVzdC9mLnppcA=", false, "qqdl"},
      {"qqdl://a", false, "qqdl"},
      {"thunder://", false, "thunder"},
      {"thunder:", false, "thunder"},
  });
}

}  // namespace
}  // namespace fenlodar::net
