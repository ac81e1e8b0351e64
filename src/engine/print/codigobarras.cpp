/*
 * Encodes bytes as a barcode with zint and paints the resulting vector rectangles on the caller's
 * painter, scaled to the target area. Empty data draws nothing, while a refusal by zint throws
 * before the painter is touched.
 */
#include "engine/print/codigobarras.h"

#include "engine/print/errorelatorio.h"

#include <memory>
#include <zint.h>

namespace CodigoBarras {

void Desenhar(QPainter& pintor, const QRectF& alvo, Tipo tipo, const QByteArray& dados)
{
    if (dados.isEmpty())
        return;
    // The deleter frees the symbol on the throwing paths too.
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> simbolo(ZBarcode_Create(), &ZBarcode_Delete);
    if (!simbolo)
        throw ErroRelatorio(QStringLiteral("Sem memória para gerar o código de barras."));
    simbolo->symbology = tipo == Tipo::QrCode ? BARCODE_QRCODE : BARCODE_CODE128;
    simbolo->input_mode = DATA_MODE; // the bytes as given (UTF-8 for QR texts)
    simbolo->show_hrt = 0;
    if (tipo == Tipo::QrCode)
        simbolo->output_options |= BARCODE_QUIET_ZONES;
    const auto entrada = reinterpret_cast<const unsigned char*>(dados.constData());
    // Codes below ZINT_ERROR are warnings and do not stop the drawing. The vector is built only
    // after encoding succeeds.
    if (ZBarcode_Encode(simbolo.get(), entrada, static_cast<int>(dados.size())) >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(simbolo.get(), 0) >= ZINT_ERROR || !simbolo->vector)
        throw ErroRelatorio(QStringLiteral("Código de barras inválido: %1").arg(QString::fromLatin1(simbolo->errtxt)));

    const zint_vector& vetor = *simbolo->vector;
    double escalaX = alvo.width() / vetor.width;
    double escalaY = alvo.height() / vetor.height;
    QPointF origem = alvo.topLeft();
    if (tipo == Tipo::QrCode) {
        // The smaller scale serves both axes: a 100 x 100 symbol in a 300 x 200 target gets 2,
        // measures 200 x 200 and starts 50 units to the right.
        escalaX = escalaY = std::min(escalaX, escalaY);
        origem += QPointF((alvo.width() - vetor.width * escalaX) / 2, (alvo.height() - vetor.height * escalaY) / 2);
    }
    pintor.save();
    // Smoothing would leave grey edges between bars.
    pintor.setRenderHint(QPainter::Antialiasing, false);
    for (const zint_vector_rect* r = vetor.rectangles; r; r = r->next)
        pintor.fillRect(QRectF(origem.x() + r->x * escalaX, origem.y() + r->y * escalaY, r->width * escalaX,
                               r->height * escalaY),
                        r->colour == 8 ? Qt::white : Qt::black);
    pintor.restore();
}

} // namespace CodigoBarras
