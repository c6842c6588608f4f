#pragma once

class QLabel;
class QWidget;

// Links the label to its field, so that its mnemonic reaches the field and a
// screen reader speaks the label's text (without the colon) for the field.
void LabelField(QLabel* label, QWidget* field);
