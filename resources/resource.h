#pragma once
// Resource identifiers shared by the resource script and the code.

// Dialogs
#define IDD_MAIN 100
#define IDD_VOTE 101
#define IDD_RIDDLE 102

// Icons
#define IDI_REGULATOR 1   // power regulator package: main window, "Générer !"
#define IDI_CHIP8 2       // eight-pin chip "BDE KZ313": vote window
#define IDI_SMILE 3       // yellow smiling face
#define IDI_COOL 4        // grinning face with sunglasses and a red cap
#define IDI_QUESTION_BOX 5 // white question mark on a blue square
#define IDI_HERO 6        // small standing pixel-art figure
#define IDI_NO_ENTRY 7    // red no-entry sign
#define IDI_MAP 8         // old parchment map

// Data resources, stored under the string type "RC_DATA"
#define RC_DATA_TYPE "RC_DATA"
#define IDR_MUSIC 1000
#define IDR_CHIP 1001
#define IDR_SCHEMATIC 1002
#define IDR_WATER 1003
#define IDR_CRATE 1004
#define IDR_CRATE_FACE 1005

// Main dialog controls
#define IDC_VIEW_FRAME 200
#define IDC_CHARGER_GROUP 201
#define IDC_IOUT 202
#define IDC_STATUS 205
#define IDC_VOUT 207
#define IDC_R1 208
#define IDC_R2 209
#define IDC_RSC 210
#define IDC_QUIT 400
#define IDC_HEROES 401
#define IDC_GENERATE 402
#define IDC_RIDDLE 403
#define IDC_SCHEMATIC 408

// Vote dialog controls
#define IDC_VOTE_OK 404
#define IDC_VOTE_NEVER 405

// Riddle dialog controls
#define IDC_ANSWER 206
#define IDC_ANSWER_KNOWN 406
#define IDC_LOL 407
