#pragma once
// The page "Duyurular": the announcements as a list of pictures, reloaded every
// time it is shown. A double click follows the focused announcement's link.
#include "client/pages/grid_page.h"

namespace orvel {

class AnnouncementsPage : public GridPage {
    Q_OBJECT
public:
    explicit AnnouncementsPage(ClientContext &ctx, QWidget *parent = nullptr);

    // Empties the list and fills it again in the background.
    void shown() override;
    // The focused announcement's link text; empty without a focused row.
    QString focusedLink() const;

signals:
    // A double click on an announcement whose link text is not blank.
    void linkFollowed(const QString &arama);

private:
    bool DuyurulariGetir();
    void followFocusedLink();
};

}  // namespace orvel
