/*
 * Checks how one line of an Apertium mode file becomes argument vectors that can be started
 * without a shell. Quotes and the $1 and $2 placeholders are resolved by the parser, and input it
 * does not accept gives a ParseError instead of stages.
 */
#include <gtest/gtest.h>

#include "Platform/Translation/ApertiumModeFile.hpp"

namespace lumenvale {
namespace {

using Stages = std::vector<ApertiumModeFile::Stage>;

TEST(ApertiumModeFileTests, TurnsAModeLineIntoNullFlushingArgumentVectors) {
    const auto parsed = ApertiumModeFile::parse(
        "lt-proc '/data/a b.bin' | apertium-tagger -g $2 '/data/x.prob' | lt-proc -z $1 '/data/gen.bin'\n", "-n");
    ASSERT_TRUE(std::holds_alternative<Stages>(parsed));
    // Each stage gets -z right after the program, and the one already in the third stage is not
    // doubled. $1 becomes the "-n" passed in, while $2 is dropped.
    const Stages expected{
        {"lt-proc", "-z", "/data/a b.bin"},
        {"apertium-tagger", "-z", "-g", "/data/x.prob"},
        {"lt-proc", "-z", "-n", "/data/gen.bin"},
    };
    EXPECT_EQ(std::get<Stages>(parsed), expected);

    // Inside single quotes shell syntax is plain text and stays part of the one argument.
    const auto quotedSyntax = ApertiumModeFile::parse("cg-proc -w '/data/$(x); rm -rf ~'", "");
    ASSERT_TRUE(std::holds_alternative<Stages>(quotedSyntax));
    EXPECT_EQ(std::get<Stages>(quotedSyntax), (Stages{{"cg-proc", "-z", "-w", "/data/$(x); rm -rf ~"}}));
}

TEST(ApertiumModeFileTests, RefusesAnythingAShellWouldInterpretOrAnUnknownProgram) {
    // Program names are matched exactly: a full path, a quoted name and a different case are
    // refused along with unknown programs.
    for (const char* text : {
             "lt-proc a.bin; rm -rf /",
             "lt-proc a.bin > /tmp/out",
             "lt-proc $(id)",
             "lt-proc $HOME/a.bin",
             "lt-proc `id`",
             "sh -c 'id'",
             "/usr/bin/lt-proc a.bin",
             "'lt-proc' a.bin",
             "lt-proc a.bin | | lt-proc b.bin",
             "lt-proc 'unterminated",
             "",
             "lt-proc a.bin && id",
             "apertium-Tagger x",
         }) {
        EXPECT_TRUE(std::holds_alternative<ApertiumModeFile::ParseError>(ApertiumModeFile::parse(text, "-n"))) << text;
    }
}

// A NUL byte would end the argument early at spawn, so the program would see a different argument than the file
// names; such a mode is refused wherever the byte stands.
TEST(ApertiumModeFileTests, RefusesANulByte) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the length of the literal; as a plain C string the text would end at the
    // NUL.
    for (const auto text : {"lt-proc 'a.bin\0x'"sv, "lt-proc a\0.bin"sv, "lt-proc \0 a.bin"sv, "lt-proc a.bin\0"sv}) {
        EXPECT_TRUE(std::holds_alternative<ApertiumModeFile::ParseError>(ApertiumModeFile::parse(text, "-n")))
            << ::testing::PrintToString(std::string(text));
    }
}

}  // namespace
}  // namespace lumenvale
