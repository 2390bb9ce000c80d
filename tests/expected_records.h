// tests/expected_records.h: the message records the tool writes, as the
// Shift-JIS bytes the host reads, spelled out here independently of the
// tool's own table.
#pragma once

#include <string>

// 内接に対し ｺｰﾅR が大きすぎます。
inline const std::string radiusTooLargeRecord =
    "he\x93\xE0\x90\xDA\x82\xC9\x91\xCE\x82\xB5 \xBA\xB0\xC5R \x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC"
    "\x82\xB7\x81" "B\r\n";
inline const std::string cannotOpenRecord = "heJWC_TEMP.TXT can't open\r\n";
// 基準点が交点にありません。
inline const std::string notAtIntersectionRecord =
    "he\x8A\xEE\x8F\x80\x93_\x82\xAA\x8C\xF0\x93_\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\r\n";
// 指示交線数が２線ではありません。 (a space before the line end)
inline const std::string notTwoElementsRecord =
    "he\x8Ew\x8E\xA6\x8C\xF0\x90\xFC\x90\x94\x82\xAA\x82Q\x90\xFC\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9"
    "\x82\xF1\x81" "B \r\n";
// /B ｵﾌﾟｼｮﾝ 記載された ?.bat が見つかりません。
inline const std::string batchNotFoundRecord =
    "he/B \xB5\xCC\xDF\xBC\xAE\xDD \x8B" "L\x8D\xDA\x82\xB3\x82\xEA\x82\xBD ?.bat \x82\xAA\x8C\xA9\x82\xC2"
    "\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\r\n";
