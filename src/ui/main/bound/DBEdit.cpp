#include "DBEdit.h"

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent) {}
