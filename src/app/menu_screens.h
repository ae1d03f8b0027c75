#pragma once

class App;
class MainWindow;

// Connects each menu item to the screen it opens.
void wireScreens(MainWindow& window, App& app);

// On a database without a buyer (a new one): the buyer selection opens with its new-buyer
// screen on top, so the user registers the firm before anything else. Does nothing otherwise.
void openFirstBuyer(App& app);

// When the settings ask for it ("[Ev] ValasztasInditaskor=1" in termaro.ini) and the working
// folder keeps earlier years, the year choice opens before anything else.
void openYearChoiceWhenAsked(App& app);
