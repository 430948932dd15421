/*
 * Draws a text's QR code, encoded with libqrencode, as a black-on-white image with a quiet zone.
 */
#include "web/qr.hpp"

#include <memory>
#include <qrencode.h>

namespace daon {

QImage qrImage(const QString &text, int moduleSize) {
  const QByteArray utf8 = text.toUtf8();
  // Version 0 lets the library pick the smallest symbol that fits, and the deleter frees it on
  // every return.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!code) return {};
  constexpr int kQuiet = 4; // modules of white around the code, as readers expect
  const int n = code->width;
  // For example, a symbol 25 modules wide at size 5 gives (25 + 8) × 5 = 165 pixels a side.
  const int side = (n + 2 * kQuiet) * moduleSize;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  // Bit 0 of each module's byte marks it dark.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (code->data[y * n + x] & 1)
        for (int dy = 0; dy < moduleSize; ++dy)
          for (int dx = 0; dx < moduleSize; ++dx)
            image.setPixel((x + kQuiet) * moduleSize + dx, (y + kQuiet) * moduleSize + dy,
                           qRgb(0, 0, 0));
  return image;
}

} // namespace daon
