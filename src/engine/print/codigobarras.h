#pragma once
// Code 128 and QR codes drawn as vector rectangles, so they stay sharp at any
// printer resolution.

#include <QByteArray>
#include <QPainter>
#include <QRectF>

namespace CodigoBarras {

enum class Tipo { Code128, QrCode };

// Draws `dados` filling `alvo` (device units). A QR code keeps its square
// shape, centred, with its quiet zone; a Code 128 stretches to the rectangle
// (digit pairs use subset C). Throws ErroRelatorio when zint refuses the data.
void Desenhar(QPainter& pintor, const QRectF& alvo, Tipo tipo, const QByteArray& dados);

} // namespace CodigoBarras
