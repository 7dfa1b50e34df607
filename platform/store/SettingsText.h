#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace verandel {

// Text of the settings file. Read in the system's code page; where that does not decode
// cleanly, as CP932, the file's encoding on Windows. Bytes that neither decodes are carried
// as U+DC80..U+DCFF, one per byte, and written back as those bytes, so a value nobody
// changed leaves the file byte for byte. Written in the system's code page.
QString DecodeSettingsText(QByteArrayView Bytes);
QByteArray EncodeSettingsText(QStringView Text);

} // namespace verandel
