// preview/shift_jis_test.cpp: the messages as people read them.
#include "preview/shift_jis.h"

#include <gtest/gtest.h>

#include "app/output.h"

namespace {

TEST(ShiftJis, MessagesDecodeToTheirUnicodeText)
{
    // The expected texts as UTF-8 bytes: 内接に対し ｺｰﾅR が大きすぎます。, 基準点が交点にありません。,
    // 指示交線数が２線ではありません。 and /B ｵﾌﾟｼｮﾝ 記載された ?.bat が見つかりません。
    EXPECT_EQ("\345\206\205\346\216\245\343\201\253\345\257\276\343\201\227 \357\275\272\357\275\260\357\276\205R \343\201\214\345\244\247\343\201\215\343\201\231\343\201\216\343\201\276\343\201\231\343\200\202\n",
              shift_jis_to_utf8(statusMessages[RadiusTooLarge]));
    EXPECT_EQ("\345\237\272\346\272\226\347\202\271\343\201\214\344\272\244\347\202\271\343\201\253\343\201\202\343\202\212\343\201\276\343\201\233\343\202\223\343\200\202\n",
              shift_jis_to_utf8(statusMessages[BasePointNotAtIntersection]));
    EXPECT_EQ("\346\214\207\347\244\272\344\272\244\347\267\232\346\225\260\343\201\214\357\274\222\347\267\232\343\201\247\343\201\257\343\201\202\343\202\212\343\201\276\343\201\233\343\202\223\343\200\202 \n",
              shift_jis_to_utf8(statusMessages[NotTwoElements]));
    EXPECT_EQ("/B \357\275\265\357\276\214\357\276\237\357\275\274\357\275\256\357\276\235 \350\250\230\350\274\211\343\201\225\343\202\214\343\201\237 \077.bat \343\201\214\350\246\213\343\201\244\343\201\213\343\202\212\343\201\276\343\201\233\343\202\223\343\200\202\n",
              shift_jis_to_utf8(statusMessages[BatchFileNotFound]));
    // ｺｰﾅR が小さすぎて２要素に接しません。 and ｺｰﾅR の値が正しくありません。
    EXPECT_EQ("\357\275\272\357\275\260\357\276\205R \343\201\214\345\260\217\343\201\225\343\201\231\343\201\216\343\201\246\357\274\222\350\246\201\347\264\240\343\201\253\346\216\245\343\201\227\343\201\276\343\201\233\343\202\223\343\200\202\n",
              shift_jis_to_utf8(statusMessages[RadiusTooSmall]));
    // The radius that fits after message 1 and 6: ≦ and ≧.
    EXPECT_EQ(" \357\275\272\357\275\260\357\276\205R\342\211\246" "2.5 \342\211\247" "1",
              shift_jis_to_utf8(" \272\260\305R\201\205" "2.5 \201\206" "1"));
    EXPECT_EQ("\357\275\272\357\275\260\357\276\205R \343\201\256\345\200\244\343\201\214\346\255\243\343\201\227\343\201\217\343\201\202\343\202\212\343\201\276\343\201\233\343\202\223\343\200\202\n",
              shift_jis_to_utf8(statusMessages[RadiusNotValid]));
}

TEST(ShiftJis, UnknownAndCutCharactersBecomeReplacements)
{
    EXPECT_EQ("a\xEF\xBF\xBD" "b", shift_jis_to_utf8("a\x88\x9F" "b"));  // a kanji outside the table
    EXPECT_EQ("a\xEF\xBF\xBD", shift_jis_to_utf8("a\x82"));             // a lead byte at the end
    EXPECT_EQ("\xEF\xBD\xA1", shift_jis_to_utf8("\xA1"));               // half-width katakana
}

}  // namespace
