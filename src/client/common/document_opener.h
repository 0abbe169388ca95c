#pragma once
// Opening a saved document (receipts, reports) with the desktop's default
// program. One replaceable routine, so that tests observe what would be opened
// without starting a viewer.
#include <QString>
#include <functional>

namespace orvel {

using BelgeAcici = std::function<void(const QString &dosya)>;

// Hands the file to the desktop's default program for its type.
void BelgeyiAc(const QString &dosya);

// Replaces the action; an empty function restores the desktop's. Returns the old one.
BelgeAcici BelgeAciciAyarla(BelgeAcici acici);

}  // namespace orvel
