#pragma once
#include <QString>

namespace verandel {

// A name as a message or a progress line shows it: each control character (C0, DEL and C1) as
// a C escape, \a \b \t \n \v \f \r \e, else \xHH; a file's name then neither drives a terminal
// nor breaks a line.
QString ShownName(const QString& Name);

// The text without its control characters: for what is proposed from a file's name.
QString WithoutControls(const QString& Text);

} // namespace verandel
