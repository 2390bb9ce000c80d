// preview/shift_jis.cpp: the ranges of code page 932 that map to Unicode by
// arithmetic, and a table for the kanji the messages use.
#include "preview/shift_jis.h"

#include <cstdint>

namespace {

struct Kanji {
    std::uint16_t code;
    char32_t unicode;
};
// Sorted by code.
constexpr Kanji kanji[] = {
    {0x8AEE, 0x57FA},  // 基
    {0x8B4C, 0x8A18},  // 記
    {0x8CA9, 0x898B},  // 見
    {0x8CF0, 0x4EA4},  // 交
    {0x8DDA, 0x8F09},  // 載
    {0x8E77, 0x6307},  // 指
    {0x8EA6, 0x793A},  // 示
    {0x8F80, 0x6E96},  // 準
    {0x8FAC, 0x5C0F},  // 小
    {0x9094, 0x6570},  // 数
    {0x90B3, 0x6B63},  // 正
    {0x90DA, 0x63A5},  // 接
    {0x90FC, 0x7DDA},  // 線
    {0x9166, 0x7D20},  // 素
    {0x91CE, 0x5BFE},  // 対
    {0x91E5, 0x5927},  // 大
    {0x926C, 0x5024},  // 値
    {0x935F, 0x70B9},  // 点
    {0x93E0, 0x5185},  // 内
    {0x9776, 0x8981},  // 要
};

constexpr char32_t replacement = 0xFFFD;

char32_t double_byte(std::uint16_t code)
{
    if (code >= 0x829F && code <= 0x82F1) return 0x3041 + (code - 0x829F);  // hiragana
    if (code >= 0x824F && code <= 0x8258) return 0xFF10 + (code - 0x824F);  // full-width digits
    if (code >= 0x8260 && code <= 0x8279) return 0xFF21 + (code - 0x8260);  // full-width capitals
    if (code >= 0x8281 && code <= 0x829A) return 0xFF41 + (code - 0x8281);  // full-width small letters
    switch (code) {
    case 0x8140: return 0x3000;  // ideographic space
    case 0x8141: return 0x3001;  // 、
    case 0x8142: return 0x3002;  // 。
    case 0x8185: return 0x2266;  // ≦, before the radius that fits in message 1
    case 0x8186: return 0x2267;  // ≧, message 6
    default: break;
    }
    for (const Kanji& k : kanji)
        if (k.code == code) return k.unicode;
    return replacement;
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_lead_byte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

std::string shift_jis_to_utf8(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            append_utf8(out, b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            append_utf8(out, 0xFF61 + (b - 0xA1));  // half-width katakana
        } else if (is_lead_byte(b) && i + 1 < text.size()) {
            const unsigned char trail = static_cast<unsigned char>(text[++i]);
            append_utf8(out, double_byte(static_cast<std::uint16_t>(b << 8 | trail)));
        } else {
            append_utf8(out, replacement);
        }
    }
    return out;
}
