#pragma once

#include <QList>

#include "data/year_files.h"
#include "ui/screen.h"

class QLabel;
class QPushButton;
class QTableWidget;

// Choosing the year "Év választása": lists the current year and the earlier ones kept beside it
// (on a server: the years the settings file names) with their tickets and newest purchase, and
// opens the one chosen in place of the open year for this run.
class TForm47 : public Screen {
    Q_OBJECT
public:
    explicit TForm47(App& app, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }

protected:
    void onShow() override;

private:
    void openChosen();

    QList<years::YearFile> m_files;  // on a server the databases' names
    QLabel* m_note = nullptr;
    QTableWidget* m_grid = nullptr;
    QPushButton* m_open = nullptr;
};

// Whether the program's settings ask for the year choice at start ("[Ev]
// ValasztasInditaskor=1" in termaro.ini) and earlier years are there to choose from.
bool yearChoiceAskedAtStart(App& app);
