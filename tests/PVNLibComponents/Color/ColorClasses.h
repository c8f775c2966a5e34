// Every colour and channel class, for the tests that go through all of them.
#pragma once

namespace ParvaneTests
{

// ColorHostileTest.cpp creates a map from each name and feeds it ten hostile values, each time on
// a new bench, so the order here does not matter but each name must be registered. The table in
// ColorRegistrationTest.cpp is kept separately: a new class needs an entry in both, or one of the
// tests will silently pass it by.
inline const wchar_t* const COLOR_CLASSES[] = {
    L"Levels", L"Levels2", L"Levels3", L"AverageColor", L"BrightnessContrast", L"BrightnessContrast2", L"BrightnessContrast3", L"HueSaturation",
    L"Desaturate", L"Desaturate2", L"Desaturate3", L"Desaturate4", L"Gamma", L"Gamma2", L"Invert", L"Invert2", L"Threshold", L"Threshold1", L"Threshold2",
    L"ToneCurve", L"ToneCurve2", L"ToneCurve3", L"SetAlpha", L"SetAlpha2", L"SetAlpha3",
    L"MinimumLevel", L"MaximumLevel", L"MinimumLevel2", L"MaximumLevel2", L"MinimumLevel3", L"MaximumLevel3", L"ColorSpace",
    L"AssembleHSY", L"AssembleHSY2", L"AssembleHSY3", L"AssembleHSB", L"AssembleHSB2", L"AssembleHSB3", L"AssembleHLS", L"AssembleRGB", L"AssembleRGB2", L"AssembleRGB3", L"AssembleLab",
    L"GetAlpha", L"GetAlpha2", L"ExtractHSB", L"ExtractHSB2", L"ExtractHSB3", L"ExtractHSB4", L"ExtractHSY", L"ExtractHSY2", L"ExtractHSY3", L"ExtractHSY4", L"ExtractHLS", L"ExtractHLS2", L"ExtractHLS3", L"ExtractRGB", L"ExtractRGB2", L"ExtractRGB3", L"ExtractRGB4", L"ExtractLab", L"ExtractLab2", L"ExtractLab3",
};

} // namespace ParvaneTests
