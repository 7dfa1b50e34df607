#pragma once
#include <QChar>
#include <QString>
#include <string>
#include <variant>

#include "app/rules/InputRules.h"

namespace verandel {

// The link a make's site and kind of link give, for inputs that pass every other rule.
struct TSiteLink {
    std::string Link; // CP932, not yet escaped; in copy mode with the copy's name
    QString MovieAddress; // the movie's whole address as the tag would carry it; empty without one
    QString LeftSite; // the root of the page's site where the movie lies outside it
};

// The site of the make is the one holding the page's folder (SiteHolding). Without one, the
// relative link; the other kinds then need one, and need it to hold the movie, and the
// absolute link its address: what is missing is an information rule of the form's manner.
std::variant<TRuleFailure, TSiteLink> SiteLinkRule(const TMakeInputs& Inputs, QChar Separator);

// The question before a tag whose movie lies outside the page's site (Root), and its English.
QString LeavingSiteQuestion(const QString& Root);
QString LeavingSiteEnglish(const QString& Root);

} // namespace verandel
