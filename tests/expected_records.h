// tests/expected_records.h: records the tool writes, spelled out here
// independently of the tool's own formatting: the arc of the typical corner
// and the message records, as the Shift-JIS bytes the host reads.
#pragma once

#include <string>

// The lines 0 0 10 0 and 0 0 0 10 rounded with radius 5 at the corner (0, 0):
// centre (5, 5), counter-clockwise from 180 to 270 degrees.
inline const std::string typicalArc =
    "ci 5.000000e+00 5.000000e+00 5.000000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\nhr\r\n";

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
// ｺｰﾅR が小さすぎて２要素に接しません。
inline const std::string radiusTooSmallRecord =
    "he\xBA\xB0\xC5R \x82\xAA\x8F\xAC\x82\xB3\x82\xB7\x82\xAC\x82\xC4\x82Q\x97v\x91" "f\x82\xC9\x90\xDA\x82\xB5\x82"
    "\xDC\x82\xB9\x82\xF1\x81" "B\r\n";
// ｺｰﾅR の値が正しくありません。
inline const std::string radiusNotValidRecord =
    "he\xBA\xB0\xC5R \x82\xCC\x92l\x82\xAA\x90\xB3\x82\xB5\x82\xAD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B\r\n";
