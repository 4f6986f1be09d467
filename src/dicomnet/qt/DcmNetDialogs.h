/*
 * Puts Qt forms on top of network components that are passed in by reference. Two of the forms
 * keep those references for their whole life, while the destination form only offers a node list
 * and reports a number. The free functions at the end work from the component side: they take the
 * component objects or return a std::function, so calling code needs no form class.
 */
#pragma once
// The dialogs of the DCMTK controls: the worklist items ("Worklist"), the
// storage destination ("Destination") and query/retrieve ("Query/Retrieve").

#include <QDialog>

#include "dicomnet/DcmQR.h"
#include "dicomnet/DcmStorageQueue.h"
#include "dicomnet/DcmWorklistControl.h"

// Forward declarations are enough because the classes hold only pointers to these widgets; code
// that calls into a control must include its Qt header itself.
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

class TFormWorklistDialog : public QDialog {
    Q_OBJECT
public:
    TFormWorklistDialog(TDcmWorklist& worklist, TDcmtkWorklistControl& control, QWidget* parent = nullptr);
    void FillItems();

    QTableWidget* TableItems = nullptr;
    QPushButton* ButtonUse = nullptr;
    QPushButton* ButtonRequery = nullptr;
    QPushButton* ButtonClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Both objects are held by reference, so they must outlive the dialog.
    TDcmWorklist& Worklist;
    TDcmtkWorklistControl& Control;
};

class TFormDestinationDialog : public QDialog {
    Q_OBJECT
public:
    // The class has no member for the node list or the current number; both are constructor input
    // only.
    TFormDestinationDialog(const std::vector<TDcmNetNode>& nodes, int current, QWidget* parent = nullptr);
    // The chosen destination (from 1), 0 when none.
    int GetChosen() const;

    QListWidget* ListDestinations = nullptr;
    QPushButton* ButtonOK = nullptr;
};

class TFormQueryRetrieve : public QDialog {
    Q_OBJECT
public:
    TFormQueryRetrieve(TDcmtkQRControl& control, TDcmQR& owner, QWidget* parent = nullptr);
    ~TFormQueryRetrieve() override;
    void Find();
    void Retrieve();

    QLineEdit* EditPatientId = nullptr;
    QLineEdit* EditPatientName = nullptr;
    QTableWidget* TableStudies = nullptr;
    QPushButton* ButtonFind = nullptr;
    QPushButton* ButtonRetrieve = nullptr;
    QLabel* LabelMessage = nullptr;

private:
    TDcmtkQRControl& Control;
    TDcmQR& Owner;
    // Held by value, so the list belongs to the form, while the control and the owner above must
    // stay alive as long as the form does.
    std::vector<TDcmQRStudy> Studies;
};

void BindWorklistDialog(TDcmWorklist& worklist, TDcmtkWorklistControl& control);
// The destination dialog a storage queue is made with (its DestinationDialog).
std::function<int(const std::vector<TDcmNetNode>&, int)> DestinationDialogOfForm();
void BindQueryRetrieveDialog(TDcmtkQRControl& control, TDcmQR& owner);
