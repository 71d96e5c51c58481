<?xml version="1.0" encoding="ISO-8859-1"?>
<!-- Shows a chat history file as one HTML table, a row per message, the
     chats in the order of their HistoryID. The history viewer replaces the
     five column headings (each alone between ">" and "<") with their
     translations when it writes this file beside the history files. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="ISO-8859-1"/>

  <xsl:variable name="ColumnHeader_Date">Date</xsl:variable>
  <xsl:variable name="ColumnHeader_Time">Time</xsl:variable>
  <xsl:variable name="ColumnHeader_From">From</xsl:variable>
  <xsl:variable name="ColumnHeader_To">To</xsl:variable>
  <xsl:variable name="ColumnHeader_Message">Message</xsl:variable>

  <xsl:variable name="Debug" select="0"/>
  <xsl:variable name="TableStyle">font-family:Verdana; font-size:67%; text-align:left; vertical-align:top; table-layout:fixed</xsl:variable>
  <xsl:variable name="GutterStyle">width:2ex</xsl:variable>
  <xsl:variable name="HeaderStyle">border-bottom:1 solid black</xsl:variable>
  <xsl:variable name="UseZebraStripe" select="1"/>
  <xsl:variable name="ZebraStripeStyle">background-color:#e0edff</xsl:variable>
  <xsl:variable name="MostRecentSessionFirst" select="0"/>

  <xsl:template match="/">
    <xsl:apply-templates select="Log"/>
  </xsl:template>

  <xsl:template match="Log">
    <html dir="ltr">
      <head>
        <title>
          <xsl:text>Message Log for </xsl:text>
          <xsl:value-of select="@Username"/>
          <xsl:if test="$Debug = 1"> (Debug)</xsl:if>
        </title>
      </head>
      <body style="margin:0">
        <xsl:if test="$Debug = 1"><p>Debug Version</p></xsl:if>
        <table id="BodyTable" style="{$TableStyle}" cellspacing="0">
          <xsl:if test="$Debug = 1">
            <col style="width:5ex"/>
            <col style="{$GutterStyle}"/>
          </xsl:if>
          <col style="width:16ex"/>
          <col style="{$GutterStyle}"/>
          <col style="width:16ex"/>
          <col style="{$GutterStyle}"/>
          <col style="width:30ex"/>
          <col style="{$GutterStyle}"/>
          <col style="width:30ex"/>
          <col style="{$GutterStyle}"/>
          <col style="width:100ex"/>
          <thead>
            <tr>
              <xsl:if test="$Debug = 1">
                <th style="{$HeaderStyle}">SID</th>
                <th/>
              </xsl:if>
              <th style="{$HeaderStyle}"><xsl:value-of select="$ColumnHeader_Date"/></th>
              <th/>
              <th style="{$HeaderStyle}"><xsl:value-of select="$ColumnHeader_Time"/></th>
              <th/>
              <th style="{$HeaderStyle}"><xsl:value-of select="$ColumnHeader_From"/></th>
              <th/>
              <th style="{$HeaderStyle}"><xsl:value-of select="$ColumnHeader_To"/></th>
              <th/>
              <th style="{$HeaderStyle}"><xsl:value-of select="$ColumnHeader_Message"/></th>
            </tr>
          </thead>
          <tbody>
            <xsl:choose>
              <xsl:when test="$MostRecentSessionFirst = 1">
                <xsl:apply-templates select="Message">
                  <xsl:sort select="@HistoryID" data-type="number" order="descending"/>
                </xsl:apply-templates>
              </xsl:when>
              <xsl:otherwise>
                <xsl:apply-templates select="Message">
                  <xsl:sort select="@HistoryID" data-type="number" order="ascending"/>
                </xsl:apply-templates>
              </xsl:otherwise>
            </xsl:choose>
          </tbody>
        </table>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="Message">
    <tr>
      <xsl:if test="$UseZebraStripe = 1 and @HistoryID mod 2 = 1">
        <xsl:attribute name="style"><xsl:value-of select="$ZebraStripeStyle"/></xsl:attribute>
      </xsl:if>
      <xsl:if test="$Debug = 1">
        <td><xsl:value-of select="@HistoryID"/></td>
        <td/>
      </xsl:if>
      <td><xsl:value-of select="@Date"/></td>
      <td/>
      <td><xsl:value-of select="@Time"/></td>
      <td/>
      <td><xsl:call-template name="Users"><xsl:with-param name="users" select="From/User"/></xsl:call-template></td>
      <td/>
      <td><xsl:call-template name="Users"><xsl:with-param name="users" select="To/User"/></xsl:call-template></td>
      <td/>
      <td><span style="{Text/@Style}"><xsl:value-of select="Text"/></span></td>
    </tr>
  </xsl:template>

  <xsl:template name="Users">
    <xsl:param name="users"/>
    <xsl:for-each select="$users">
      <xsl:if test="position() &gt; 1">, </xsl:if>
      <xsl:value-of select="@DisplayName"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
