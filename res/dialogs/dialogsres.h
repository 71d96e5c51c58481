// The resource ids of the contact, profile and chat dialogs. Most are fixed
// by the program's string table; the chat's "not delivered" notice is the
// dialogs' own, in the block 2100 - 2119.
#pragma once

// The chat window.
#define IDD_CHAT 795
#define IDC_CHAT_TRANSCRIPT 1020
#define IDC_CHAT_INPUT 1400
#define IDC_CHAT_SEND 1099
#define IDC_CHAT_CALL 1541
#define IDC_CHAT_NUDGE 1047
#define IDC_CHAT_PEER_PICTURE 1287
#define IDC_CHAT_OWN_PICTURE 1289
#define IDC_CHAT_LAMP 1403

#define IDS_CHAT_LAST_RECEIVED 198
#define IDS_CHAT_TYPING 271
#define IDS_CHAT_OWN_PICTURE_TIP 679
#define IDS_CHAT_PEER_PICTURE_TIP 680
#define IDS_CHAT_NOT_DELIVERED 2100

// The chat history viewer's stylesheet.
#define IDR_CHAT_HISTORY_XSL 846

// The chat history viewer.
#define IDS_HISTORY_DELETE_QUESTION 627
#define IDS_HISTORY_REFRESH 628
#define IDS_HISTORY_DELETE 629
#define IDS_HISTORY_TITLE 630
#define IDS_HISTORY_DATE 631
#define IDS_HISTORY_TIME 632
#define IDS_HISTORY_FROM 633
#define IDS_HISTORY_TO 634
#define IDS_HISTORY_MESSAGE 635
