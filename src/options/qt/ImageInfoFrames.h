#pragma once
// The information frames of the save dialog's "Image" page over Qt Widgets:
// each binds its controls to its model (options/ImageInfoFrameModels.h),
// checks the input and writes it back through the model. Messages go through
// IRQInfoFrameMessages (message boxes unless a test replaces them).

#include "metadata/ToothTable.h"
#include "options/ImageInfoFrameModels.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TDateEditPicker;
class TTimeEdit;

// Warnings and questions as the program's message boxes.
class TRQInfoFrameMessageBoxes : public IRQInfoFrameMessages {
public:
    void Warning(const std::string& text) override;
    bool Question(const std::string& text) override;
};
// The messages every frame uses unless its Messages member is changed.
IRQInfoFrameMessages& DefaultInfoFrameMessages();

// What every frame offers the save dialog form.
class TRQInfoFrame : public QWidget {
    Q_OBJECT
public:
    explicit TRQInfoFrame(QWidget* parent);
    bool ReadOnly = false;
    IRQInfoFrameMessages* Messages;
    // Fired just before the frame focuses one of its controls.
    std::function<void(TRQInfoFrame*)> OnFocusRequest;

    virtual void SetDictionaryName(const std::string& name) { DictionaryName = name; }
    const std::string& GetDictionaryName() const { return DictionaryName; }
    virtual void SetModality(TRQImageType modality) = 0;
    virtual bool Validate() { return true; }
    virtual bool Save() { return true; }
    virtual bool FocusFirst() { return false; }
    // False when the control takes no focus (no tab stop, disabled or hidden).
    bool FocusControl(QWidget* control);

protected:
    std::string DictionaryName = "Dictionary1";
};

class TRQGeneralImageInfoFrame : public TRQInfoFrame {
    Q_OBJECT
public:
    explicit TRQGeneralImageInfoFrame(QWidget* parent = nullptr);
    TRQGeneralImageInfo& Model() { return Info; }

    std::function<void(TRQImageType modality, std::string& dicomModality)> OnGetDicomModality;
    std::function<void(TRQGeneralImageInfoFrame*)> OnModalityChange;

    void SetModality(TRQImageType modality) override;
    TRQImageType GetModality() const { return Info.Modality; }
    void SetSeriesMode(bool value) { Info.SeriesMode = value; }
    void SetAllowedModalities(const TRQImageTypes& types) { Info.AllowedModalities = types; }
    void SetAllowMissingDateTime(bool value) { Info.AllowMissingDateTime = value; }
    void SetXml(const CSafePtr<CXmlTreeNode>& seriesXml, const CSafePtr<CXmlTreeNode>& imageXml);
    bool Validate() override;
    bool Save() override;
    bool FocusFirst() override;

    QLineEdit* EditProgram;
    QComboBox* ComboBoxModality;
    TDateEditPicker* DateEdit;
    TTimeEdit* TimeEdit;

private:
    void ShowValues();
    void ComboBoxModalityChange(int index);
    TRQDateTimeInput Input() const;
    TRQGeneralImageInfo Info;
};

class TRQImagePropertyInfoFrame : public TRQInfoFrame {
    Q_OBJECT
public:
    explicit TRQImagePropertyInfoFrame(QWidget* parent = nullptr);
    TRQImagePropertyInfo& Model() { return Info; }
    void SetModality(TRQImageType modality) override;
    void SetSeriesMode(bool value);
    void SetImage(const CSafePtr<CImage>& image);

    QLineEdit *EditWidth, *EditHeight, *EditResolution, *EditMinPixelVal, *EditMaxPixelVal, *EditFormat;
    QLabel *LabelMinPixelVal, *LabelMaxPixelVal;

private:
    void ShowValues();
    TRQImagePropertyInfo Info;
};

class TRQSeriesInfoFrame : public TRQInfoFrame {
    Q_OBJECT
public:
    explicit TRQSeriesInfoFrame(QWidget* parent = nullptr);
    TRQSeriesInfo& Model() { return Info; }
    void SetModality(TRQImageType modality) override;
    void SetSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CXmlTreeNode>& firstImageXml,
                   const CSafePtr<CXmlTreeNode>& lastImageXml);
    // A double click on the reconstruction program's label.
    void LabelInfo1DblClick();

    QLineEdit *EditVTAreaName, *EditInfo1, *EditNumberOfImages;
    QLabel* LabelInfo1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowValues();
    TRQSeriesInfo Info;
};

// The parameters of a reconstruction program in a small modal list.
class TRQRecoProgramParamForm : public QDialog {
    Q_OBJECT
public:
    explicit TRQRecoProgramParamForm(QWidget* parent = nullptr);
    void SetRecoProgramXml(const std::string& text);
    QTreeWidget* ListViewParams;
    QPushButton* ButtonClose;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillParameters();
    std::string RecoProgramXml;
};

// The dental chart the tooth frame shows: the tooth map control, reached
// through this view so that the frame does not depend on how it draws.
class TRQToothInfoMapView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void SetChildMap(bool child) = 0;
    virtual bool GetChildMap() const = 0;
    virtual void SetNumberSystem(TRQToothNumberSystem system) = 0;
    // Grid with area hints (tomography) or darkened smudges with tooth hints.
    virtual void SetTomographyDisplay(bool tomography) = 0;
    virtual void SetToothChecked(int tooth, bool checked) = 0;
    virtual void SetAreaHighlighted(int area, bool highlighted) = 0;
    // The size of the chart's picture, which the frame scales.
    virtual QSize OriginalMapSize() const = 0;
    // A mouse press on the chart with the tooth under it (0: none).
    std::function<void(bool leftButton, int tooth)> OnToothMouseDown;
};
using TRQToothInfoMapFactory = std::function<TRQToothInfoMapView*(QWidget* parent)>;
// Makes the chart of every tooth frame; without one the frame shows no chart.
TRQToothInfoMapFactory& ToothInfoMapFactory();

class TRQToothInfoFrame : public TRQInfoFrame {
    Q_OBJECT
public:
    explicit TRQToothInfoFrame(QWidget* parent = nullptr);
    TRQToothInfo& Model() { return Info; }
    void SetModality(TRQImageType modality) override;
    void SetImageXml(const CSafePtr<CXmlTreeNode>& imageXml);
    void SetToothNumberSystem(TRQToothNumberSystem system);
    bool GetToothMapChild() const;
    void SetToothMapChild(bool child);
    bool Save() override;

    QFrame* Panel;
    TRQToothInfoMapView* Map = nullptr;
    QRadioButton* RadioButtonDeciduousTeeth;
    QRadioButton* RadioButtonPermanentTeeth;
    QMenu* PopupMenuMapType;
    QAction* MenuItemDeciduous;
    QAction* MenuItemPermanent;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowTeeth();
    void SyncMapTypeControls();
    void ScaleMap();
    TRQToothInfo Info;
    bool ChildMap = false;
};

class TRQExposureInfoFrame : public TRQInfoFrame {
    Q_OBJECT
public:
    explicit TRQExposureInfoFrame(QWidget* parent = nullptr);
    TRQExposureInfo& Model() { return Info; }
    void SetModality(TRQImageType modality) override;
    void SetSeriesMode(bool value);
    void SetLockExistingValues(bool value) { Info.LockExistingValues = value; }
    void SetImageXmls(const std::vector<CSafePtr<CXmlTreeNode>>& xmls);
    bool Validate() override;
    bool Save() override;
    bool FocusFirst() override;

    QLineEdit *EditVoltage, *EditCurrent, *EditExposureTime, *EditDAP;
    QLabel *LabelInfo1, *LabelInfo3, *LabelInfo4;
    QLineEdit *EditInfo1, *EditInfo3, *EditInfo4, *EditWideInfo;

private:
    std::array<std::string, 4> Typed() const;
    QLineEdit* MainEdit(int index) const;
    void ShowValues();
    TRQExposureInfo Info;
};
