#pragma once

class CDispatcher;
class QWidget;

// The database browser module: the browser page alone.
int ACT_CEDB(QWidget* pLauncher);
void RegisterCEDB(CDispatcher& dispatcher);
