#include <gtest/gtest.h>

#include "engine/io/digest.hpp"

namespace pz::io {
namespace {

TEST(Digest, Md5KnownValues) {
    EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5_hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(md5_hex(std::string_view("a\0b", 3)), md5_hex(std::string("a\0b", 3))) << "NUL bytes count";
    EXPECT_NE(md5_hex(std::string_view("a\0b", 3)), md5_hex("a"));
}

TEST(Digest, Base64KnownValuesBothWays) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, coded] : cases) {
        EXPECT_EQ(base64_encode(plain), coded);
        EXPECT_EQ(base64_decode(coded), plain) << coded;
    }
    std::string every_byte;
    for (int i = 0; i < 256; ++i) every_byte.push_back(char(i));
    EXPECT_EQ(base64_decode(base64_encode(every_byte)), every_byte);
}

TEST(Digest, Base64RefusesInvalidText) {
    const char* bad[] = {
        "Zm9",        // not a whole group
        "Zm9v!A==",   // outside the alphabet
        "Zm9v Yg==",  // space
        "Zm9vYmFy\n", // line break
        "Zm=v",       // padding in the middle
        "Z===",       // too much padding
        "====",
        "=",
        "Zh==",       // stray bits after the last byte
        "Zm9=",
        "Zm9v-_==",   // the URL alphabet is another encoding
    };
    for (const char* text : bad) EXPECT_EQ(base64_decode(text), std::nullopt) << text;
    EXPECT_EQ(base64_decode(std::string_view("Zg==\0", 5)), std::nullopt);
}

}  // namespace
}  // namespace pz::io
