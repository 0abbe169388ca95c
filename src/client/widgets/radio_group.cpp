/*
 * Keeps radio buttons in an exclusive QButtonGroup and stacks them top-down in a vertical layout,
 * with the caller's ids held in a parallel vector. Each button's group id is its position, so
 * ItemIndex, setItemIndex and Baslik all work in positions, and SeciliId turns the checked
 * position into the stored id.
 */
#include "client/widgets/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvel {

RadioGroup::RadioGroup(const QString &baslik, QWidget *ebeveyn)
    : QGroupBox(baslik, ebeveyn), grup_(new QButtonGroup(this)), duzen_(new QVBoxLayout(this))
{
    grup_->setExclusive(true);
    duzen_->setAlignment(Qt::AlignTop);
    connect(grup_, &QButtonGroup::idClicked, this, [this] { emit Click(); });
}

void RadioGroup::Temizle()
{
    for (QAbstractButton *b : grup_->buttons()) {
        grup_->removeButton(b);
        // Buttons are deleted as well as taken out of the group, and idler_ is emptied next, so
        // the following Ekle starts again at position 0.
        delete b;
    }
    idler_.clear();
}

void RadioGroup::Ekle(const QString &ad, int id)
{
    auto *dugme = new QRadioButton(ad, this);
    // Adet() is read before the push_back below, so the first button gets group id 0 and the
    // second gets 1, each matching its slot in idler_.
    grup_->addButton(dugme, Adet());
    duzen_->addWidget(dugme);
    idler_.push_back(id);
}

int RadioGroup::ItemIndex() const
{
    return grup_->checkedId();
}

void RadioGroup::setItemIndex(int indeks)
{
    if (QAbstractButton *b = grup_->button(indeks))
        b->setChecked(true);
}

int RadioGroup::SeciliId() const
{
    const int i = ItemIndex();
    // checkedId is -1 while nothing is checked, which fails the range test here and yields 0.
    return i >= 0 && i < Adet() ? idler_[static_cast<size_t>(i)] : 0;
}

QString RadioGroup::Baslik(int indeks) const
{
    QAbstractButton *b = grup_->button(indeks);
    return b ? b->text() : QString();
}

}  // namespace orvel
