#include "platform/url.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(URLTest, EscapesPathSegmentsAndQueryValues) {
  struct Case {
    const char* text;
    const char* path;
    const char* query;
  };
  const Case cases[] = {
      {"web-shop_1.x~", "web-shop_1.x~", "web-shop_1.x~"},
      {"a b", "a%20b", "a+b"},
      {"a/b?c#d;e", "a%2Fb%3Fc%23d%3Be", "a%2Fb%3Fc%23d%3Be"},
      {"$&+,=:@", "$&+%2C=:@", "%24%26%2B%2C%3D%3A%40"},
      {"2025-03-05T14:07:00+01:00", "2025-03-05T14:07:00+01:00",
       "2025-03-05T14%3A07%3A00%2B01%3A00"},
      {"100%", "100%25", "100%25"},
      {"\xc3\xa4", "%C3%A4", "%C3%A4"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathEscape(c.text), c.path) << c.text;
    EXPECT_EQ(QueryEscape(c.text), c.query) << c.text;
  }
}

TEST(URLTest, RedactsPasswordOnly) {
  struct Case {
    const char* url;
    const char* shown;
  };
  const Case cases[] = {
      {"https://user:pass@git.example.com/path", "https://user:xxxxx@git.example.com/path"},
      {"https://user:p@ss:w@git.example.com:3000", "https://user:xxxxx@git.example.com:3000"},
      {"http://user:@host/", "http://user:xxxxx@host/"},
      {"https://user@host/a:b@c", "https://user@host/a:b@c"},
      {"https://host:3000/x?u=a:b@c", "https://host:3000/x?u=a:b@c"},
      {"https://git.example.com", "https://git.example.com"},
      {"not a url", "not a url"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactURL(c.url), c.shown) << c.url;
}

}  // namespace
}  // namespace platform
