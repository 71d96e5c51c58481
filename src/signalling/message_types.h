// Signalling message types (the message type of the header) and the
// validation contexts the codec passes to the mandatory-element check.
#pragma once

#include <cstdint>

enum EMessageType : int32_t {
  // Requests and reports of the client to the server.
  MT_LOGON = 1,
  MT_HEARTBEAT = 2,
  MT_REGISTER = 3,
  MT_LOGOFF = 4,
  MT_ADD_CONTACT = 5,
  MT_REMOVE_CONTACT = 6,
  MT_APPROVE_CONTACT = 7,
  MT_SEARCH_USERS = 8,
  MT_SET_PROFILE = 9,
  MT_MODIFY_CONTACT = 10,
  MT_CHANGE_PASSWORD = 11,
  MT_SET_STATUS = 16,
  MT_17 = 17,
  MT_18 = 18,
  MT_STATISTICS = 20,
  MT_SUBMIT_EMAIL = 21,
  MT_MAIL_REQUEST = 22,
  MT_SEND_CONTACTS = 23,
  MT_ADD_GROUP = 24,
  MT_MODIFY_GROUP = 25,
  MT_REMOVE_GROUP = 26,
  MT_SMS = 27,
  MT_SMS_REPLY = 28,
  MT_RENAME_CONTACT = 29,
  MT_VERIFY_NUMBER = 30,
  MT_MOVE_CONTACT = 31,
  MT_VERIFY_NUMBER_CODE = 32,
  MT_GUID = 33,
  MT_CHARGE_INFO = 34,
  MT_DISPLAY_PICTURE = 35,
  // The server's answers and notices.
  MT_LOGON_REPLY = 101,
  MT_HEARTBEAT_REPLY = 102,
  MT_REGISTER_REPLY = 103,
  MT_LOGOFF_REPLY = 104,
  MT_ADD_CONTACT_REPLY = 105,
  MT_REMOVE_CONTACT_REPLY = 106,
  MT_CONTACT_INFO = 107,
  MT_SEARCH_USERS_REPLY = 108,
  MT_SET_PROFILE_REPLY = 109,
  MT_CONTACT_STATUS = 110,
  MT_CONTACT_MODIFIED = 111,
  MT_MODIFY_CONTACT_REPLY = 112,
  MT_LOGGED_ON_ELSEWHERE = 113,
  MT_CHANGE_PASSWORD_REPLY = 114,
  MT_BALANCE = 115,
  MT_SET_STATUS_REPLY = 116,
  MT_117 = 117,
  MT_118 = 118,
  MT_SUBMIT_EMAIL_REPLY = 120,
  MT_MAIL_REQUEST_REPLY = 121,
  MT_SEND_CONTACTS_REPLY = 122,
  MT_ADD_GROUP_REPLY = 123,
  MT_MODIFY_GROUP_REPLY = 124,
  MT_REMOVE_GROUP_REPLY = 125,
  MT_GROUP_LIST = 126,
  MT_SERVER_TEXT = 127,
  MT_RENAME_CONTACT_REPLY = 128,
  MT_VERIFY_NUMBER_REPLY = 129,
  MT_MOVE_CONTACT_REPLY = 130,
  MT_VERIFY_NUMBER_CODE_REPLY = 131,
  MT_GUID_REPLY = 132,
  MT_KEEPALIVE = 133,
  MT_CHARGE_INFO_REPLY = 134,
  // Errors and the connection set-up.
  MT_ERROR = 201,
  MT_CONNECT = 203,
  // Calls, sessions and file transfer, through the server or peer to peer.
  MT_CALL_SETUP = 301,
  MT_CALL_REPLY = 302,
  MT_CALL_RINGING = 303,
  MT_CALL_CONNECT = 304,
  MT_CALL_RELEASE = 305,
  MT_CALL_RELEASE_COMPLETE = 306,
  MT_CALL_HOLD = 307,
  MT_CALL_RESUME = 308,
  MT_CALL_MEDIA_UPDATE = 309,
  MT_SESSION_DATA = 310,
  MT_CALL_SESSION_INFO = 311,
  MT_FILE_START = 319,
  MT_FILE_ANSWER = 320,
  MT_FILE_CANCEL = 321,
  MT_FILE_DATA = 322,
  MT_FILE_DATA_ACK = 323,
  // Types known only by their validation rule.
  MT_401 = 401,
  MT_402 = 402,
  MT_403 = 403,
  MT_404 = 404,
  MT_405 = 405,
  MT_406 = 406,
  MT_407 = 407,
  MT_408 = 408,
  MT_409 = 409,
  MT_410 = 410,
  MT_411 = 411,
  MT_412 = 412,
  MT_414 = 414,
  MT_USER_LOOKUP = 501,
  MT_502 = 502,
  MT_503 = 503,
  MT_504 = 504,
  MT_505 = 505,
  MT_506 = 506,
  MT_507 = 507,
  MT_508 = 508,
  MT_601 = 601,
  MT_QUEUED_MESSAGE = 602,
  MT_QUEUED_MESSAGE_ACK = 603,
  MT_BONUS_QUERY = 803,
  MT_BONUS_REPLY = 804,
};

// Who runs the mandatory-element check, and so which rules apply.
enum EValidationContext : int32_t {
  eContextNone = 0,      // no per-type check (the short forms of Encode and Decode)
  eContextToServer = 1,  // the kernel sends to the server
  eContextReceived = 2,  // the kernel decodes a received message
  eContextPeer = 12,     // sent peer to peer: the kernel's peer route and every session
};

// Error codes of the message codec (GetErrorCode). 4 is not used.
enum ESignalingError : uint32_t {
  eSigNoError = 0,
  eSigWriteOverflow = 1,     // fewer bytes left in the buffer than a writer needs
  eSigReadUnderrun = 2,      // fewer bytes left than a reader needs, or input over 65,535 bytes
  eSigBadText = 3,           // text length 0, above its maximum, or no closing NUL
  eSigMandatoryMissing = 5,  // a mandatory element of the type is missing, or no header
  eSigTooLong = 6,           // the encoded message would be longer than 2 MiB
  eSigBinaryTooLong = 7,     // a binary block longer than 51,200 bytes
  eSigLengthMismatch = 8,    // a value took other bytes than its length field says
};
