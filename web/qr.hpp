// A QR code of a text (the pairing address), as an image with a quiet zone.
#pragma once

#include <QImage>
#include <QString>

namespace daon {

// Empty when the text cannot be encoded.
QImage qrImage(const QString &text, int moduleSize = 5);

} // namespace daon
