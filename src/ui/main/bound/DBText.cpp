#include "DBText.h"

DBText::DBText(QWidget *parent) : QLabel(parent) {}
