#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// What a test needs to know of a JPEG stream, read from its bytes by hand so
// that the checks do not rest on the code under test.
struct JpegStream {
    bool wellFramed = false;  // starts FF D8, ends FF D9
    bool jfif = false;        // APP0 "JFIF"
    int frameMarker = 0;      // 0xC0 baseline, 0xC2 progressive, ...
    int width = 0;
    int height = 0;
    int components = 0;
    QByteArray lumaTable;     // the first quantisation table, zigzag order
};

JpegStream readJpegStream(const QByteArray &bytes);

// libjpeg's standard luminance table scaled for `quality` with baseline
// limits, in zigzag order.
QByteArray standardLumaTable(int quality);

// Mean absolute difference per channel between two pictures of one size.
double meanDifference(const QImage &a, const QImage &b);

// Four quadrants: red, green, blue, white.
QImage quadrants(int width, int height);
// The picture in a file format Qt writes ("JPG", "BMP", "PNG").
QByteArray encoded(const QImage &image, const char *format);
