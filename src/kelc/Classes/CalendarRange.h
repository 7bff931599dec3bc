#ifndef CALENDARRANGE_H
#define CALENDARRANGE_H

class QDateTimeEdit;

// The calendar pop-up of a date edit ignores a click on a day outside the
// edit's range, yet draws such a day like any other. This draws the days
// outside the range in the disabled text colour on every page the pop-up
// shows, with the range the edit has when the pop-up opens. Call it once
// the edit has its pop-up setting.
void markDaysOutOfRange(QDateTimeEdit* edit);

#endif // CALENDARRANGE_H
