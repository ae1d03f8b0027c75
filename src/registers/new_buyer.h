#pragma once

#include <QMap>

#include "ui/screen.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// New buyer "Új átvevő": registers a buyer firm with its identity, which stays fixed afterwards.
class TForm45 : public Screen {
    Q_OBJECT
public:
    explicit TForm45(App& app, QWidget* parent = nullptr);

    QLineEdit* field(const QString& column) const { return m_fields.value(column); }
    // The code of the buyer saved by "Letárol"; empty until then.
    QString savedCode() const { return m_savedCode; }

    // The next code no buyer holds: one above the highest numeric code, "1" for the first.
    static QString nextFreeCode(TData& data);

protected:
    void onShow() override;

private:
    bool checksPass();
    bool codeTaken(const QString& code);
    void save();

    QMap<QString, QLineEdit*> m_fields;
    QCheckBox* m_soleTrader = nullptr;
    QString m_savedCode;
};
